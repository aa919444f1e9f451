// Answers modal dialogs through their real widgets while exec()/ShowModal
// runs, with a watchdog; small helpers for finding and driving widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "VclTest.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace vcl::test {

namespace {

// Drives whichever modal dialog is active with QTest input, following a list of steps. An
// application-wide event filter counts Show events per window, and a 15 ms timer compares that
// count with the one last answered, so a dialog shown again counts as new. Each match uses up one
// step, records what the dialog showed, and leaves the inspection and action to a zero-delay
// timer, inside which further dialogs may run. After the first failure, each tick ends the visible
// modal dialog so that the blocked call can return. All of this needs a running event loop.
QString StripAccel(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The character after an '&' is taken as it is: "&Yes" gives "Yes" and "A && B" gives "A &
        // B". An '&' at the very end has nothing after it and is kept.
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

void EndDialog(QWidget* dialog) {
    // A modal form is ended through its modal result; everything else, a form that is not modal
    // included, is hidden, which also ends the exec() of a QDialog.
    if (TCustomForm* f = FindForm(dialog)) {
        if (f->Modal()) {
            f->SetModalResult(mrCancel);
            return;
        }
    }
    dialog->hide();
}

}  // namespace

Step Click(const std::string& objectName) { return Step{Action::ClickName, objectName, {}}; }
Step ClickCaption(const std::string& caption) { return Step{Action::ClickCaption, caption, {}}; }
Step PressEnter() { return Step{Action::Enter, {}, {}}; }
Step PressEscape() { return Step{Action::Escape, {}, {}}; }
Step CloseBox() { return Step{Action::CloseBox, {}, {}}; }

Step Inspect(Step step, std::function<void(QWidget* dialog)> inspect) {
    // The inspection already in the step runs first, so Inspect(TypeThenClick(...), f) types the
    // text, then calls f, then clicks.
    auto before = step.inspect;
    step.inspect = [before, inspect](QWidget* d) {
        if (before) before(d);
        inspect(d);
    };
    return step;
}

Step Again(Step step) {
    step.again = true;
    return step;
}

Step TypeThenClick(const std::string& editName, const std::string& text,
                   const std::string& buttonName) {
    return Inspect(Click(buttonName), [editName, text](QWidget* d) {
        auto* edit = Find<QLineEdit>(d, editName);
        // This leaves the inspection only: the button is still clicked, and the failure goes to
        // the test but not into the answerer's Error().
        if (!edit) {
            ADD_FAILURE() << "no edit '" << editName << "' in the dialog";
            return;
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    });
}

QWidget* FindWidget(QWidget* root, const std::string& objectName) {
    if (!root) return nullptr;
    QString name = QString::fromStdString(objectName);
    // findChild looks at descendants only, so the root is compared here.
    if (root->objectName() == name) return root;
    return root->findChild<QWidget*>(name);
}

void ClickWidget(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void PressKey(QWidget* w, int qtKey) {
    QWidget* target = w;
    if (w && w->isWindow() && w->focusWidget()) target = w->focusWidget();
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey));
}

std::string PngDir() {
    QString dir = QStringLiteral(VEK_TEST_PNG_DIR);
    QDir().mkpath(dir);
    return dir.toStdString();
}

std::string PngPath(const std::string& fileName) { return PngDir() + "/" + fileName; }

// --- the answerer ---------------------------------------------------------------------

struct ModalAnswerer::Impl : QObject {
    std::vector<Step> steps;
    // Index of the next step. It moves on when a dialog is picked up, before the action has run.
    std::size_t next = 0;
    int watchdogMs;
    std::string error;
    std::vector<SeenDialog> seen;
    // Counts only grow, so a new dialog at the address of a deleted one still counts as new: shown
    // 2 times, answered 1.
    QHash<QWidget*, int> shows, answered;
    // Becomes null when the dialog is deleted, so a later dialog at the same address is not
    // mistaken for it.
    QPointer<QWidget> lastActed;
    // A count and not a flag, because steps nest: while a click waits for the message box it
    // raised, the step for that box makes it 2.
    int performing = 0;         // a step's inspection or action is running
    QElapsedTimer sinceAction;  // since the last action returned
    QTimer timer;
    QElapsedTimer sinceStep;
    QElapsedTimer unexpected;  // since a dialog beyond the last step appeared

    Impl(std::vector<Step> s, int ms) : steps(std::move(s)), watchdogMs(ms) {
        qApp->installEventFilter(this);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        timer.start(15);
        sinceStep.start();
    }
    ~Impl() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow()) shows[w]++;
        }
        // False passes the event on to its receiver; the filter only counts.
        return false;
    }

    void Fail(const std::string& what) {
        if (error.empty()) error = what;
        ADD_FAILURE() << what;
    }

    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        bool fresh = modal && modal->isVisible() && shows.value(modal) > answered.value(modal);
        // An Again step takes a dialog already answered, but not the one acted on last. If a click
        // in A raises box B, A must not be taken again while that click is still running; once B
        // has been acted on, A qualifies.
        if (!fresh && modal && modal->isVisible() && next < steps.size() && steps[next].again &&
            modal != lastActed)
            fresh = true;
        if (!error.empty()) {
            // After a failure every modal dialog is ended so that the test ends.
            if (modal && modal->isVisible()) EndDialog(modal);
            return;
        }
        // A dialog that stays open after its answer (an action that did not
        // close it, a step without action) is ended rather than left to hang.
        if (!fresh && !performing && modal && modal == lastActed && modal->isVisible() &&
            sinceAction.isValid() && sinceAction.elapsed() > watchdogMs) {
            Fail("the dialog \"" + modal->windowTitle().toStdString() +
                 "\" is still open after its answer");
            EndDialog(modal);
            return;
        }
        if (next >= steps.size()) {
            // A dialog that no step expects is ended once it has waited a
            // watchdog period, so that an extra question fails the test instead
            // of hanging it.
            if (!fresh) {
                // The waiting time must be unbroken: one tick without a new dialog starts it
                // afresh.
                unexpected.invalidate();
            } else if (!unexpected.isValid()) {
                unexpected.start();
            } else if (unexpected.elapsed() > watchdogMs) {
                Fail("an unexpected modal dialog \"" + modal->windowTitle().toStdString() +
                     "\" appeared after the " + std::to_string(steps.size()) + " answered step(s)");
                EndDialog(modal);
            }
            return;
        }
        if (!fresh) {
            if (sinceStep.elapsed() > watchdogMs) {
                Fail("no modal dialog to answer for step " + std::to_string(next + 1) + " of " +
                     std::to_string(steps.size()));
                if (modal && modal->isVisible()) EndDialog(modal);
            }
            return;
        }
        // Marked before the action runs, since the timer keeps ticking meanwhile and would
        // otherwise spend the next step on the same dialog.
        answered[modal] = shows.value(modal);
        lastActed = modal;
        Step step = steps[next++];
        sinceStep.restart();
        SeenDialog s;
        s.caption = modal->windowTitle().toStdString();
        s.objectName = modal->objectName().toStdString();
        if (auto* m = Find<QLabel>(modal, "Message")) {
            TControl* c = FindControl(m);
            s.text = c ? c->Caption() : m->text().toStdString();
        }
        seen.push_back(s);
        // Acted on from a timer of its own: a dialog that the action raises
        // runs its loop in there while this polling timer stays free.
        QPointer<QWidget> guard(modal);
        QTimer::singleShot(0, this, [this, step, guard] {
            if (!guard || !guard->isVisible()) {
                Fail("the dialog went away before it could be answered");
                return;
            }
            performing++;
            if (step.inspect) step.inspect(guard);
            // The inspection may itself close or delete the dialog; the action is then skipped
            // without a failure.
            if (guard && guard->isVisible()) Perform(step, guard);
            performing--;
            // Restarted only after the action has returned, so time spent in dialogs it raised
            // does not count as this dialog staying open.
            sinceAction.restart();
        });
    }

    void Perform(const Step& step, QWidget* modal) {
        switch (step.action) {
        case Action::None: return;
        case Action::ClickName:
        case Action::ClickCaption: {
            QAbstractButton* button = nullptr;
            QString target = QString::fromStdString(step.target);
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
                bool match = step.action == Action::ClickName
                                 ? b->objectName() == target
                                 : (b->text() == target || StripAccel(b->text()) == target);
                if (match) {
                    button = b;
                    break;
                }
            }
            if (!button) {
                Fail("no button '" + step.target + "' in the dialog \"" +
                     modal->windowTitle().toStdString() + "\"");
                EndDialog(modal);
                return;
            }
            // The first match decides: a hidden button found earlier fails the step even if a
            // visible one with the same caption follows.
            if (!button->isVisible() || !button->isEnabled()) {
                Fail("button '" + step.target + "' cannot be clicked (hidden or disabled)");
                EndDialog(modal);
                return;
            }
            ClickWidget(button);
            return;
        }
        case Action::Enter:
            modal->activateWindow();
            PressKey(modal, Qt::Key_Return);
            return;
        case Action::Escape:
            modal->activateWindow();
            PressKey(modal, Qt::Key_Escape);
            return;
        case Action::CloseBox: {
            TCustomForm* form = FindForm(modal);
            // Only a form can lack a close box here; a dialog with no form behind it goes straight
            // to close().
            if (form && !form->HasCloseBox()) {
                Fail("the dialog \"" + modal->windowTitle().toStdString() + "\" has no close box");
                EndDialog(modal);
                return;
            }
            modal->close();
            return;
        }
        }
    }
};

ModalAnswerer::ModalAnswerer(std::vector<Step> steps, int watchdogMs)
    : impl_(std::make_unique<Impl>(std::move(steps), watchdogMs)) {}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
ModalAnswerer::~ModalAnswerer() = default;

bool ModalAnswerer::Done() const {
    return impl_->error.empty() && impl_->next == impl_->steps.size();
}
int ModalAnswerer::Answered() const { return static_cast<int>(impl_->next); }

std::string ModalAnswerer::Error() const {
    if (!impl_->error.empty()) return impl_->error;
    // With three steps and one picked up, the text is "2 dialog(s) never appeared".
    if (impl_->next < impl_->steps.size())
        return std::to_string(impl_->steps.size() - impl_->next) + " dialog(s) never appeared";
    return {};
}

const std::vector<SeenDialog>& ModalAnswerer::Seen() const { return impl_->seen; }

}  // namespace vcl::test
