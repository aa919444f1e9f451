// Message boxes: forms built in code on Qt's layouts.
#include "vcl/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <memory>

#include "QtBridge.h"
#include "vcl/StdCtrls.h"

namespace vcl {

namespace {

// Builds message boxes as ordinary forms and runs them modally. CreateMessageDialog puts icon,
// text and buttons on the form's widget and hands the finished form to its caller, who then owns
// it. MessageDlg and ShowMessage hold that form just for the length of ShowModal, and
// ShowMessageFmt formats its text and goes through ShowMessage. The caption, icon and button
// tables are indexed by enum value, so their order must follow the enums.
struct ButtonInfo {
    const char* name;
    const char* caption;
    TModalResult result;
};

// The loop in CreateMessageDialog uses the TMsgDlgBtn value as index, so a new button needs its
// entry at the same position here. An ampersand marks the shortcut letter. Help carries mrNone,
// unlike the others, which each have a result of their own.
const ButtonInfo kButtons[] = {
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},
    {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},
    {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
};

// There is no entry for mtCustom, so the type must be tested before it is used as an index.
const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm"};

// The outer width that a title bar needs to show the whole caption: the text
// in the style's title font, bold as title bars draw it, beside room for
// four title-bar buttons: the close box, the minimise and maximise boxes that
// some window managers draw whatever a dialog asks for, and the window icon
// at the left.
int TitleBarWidth(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(caption) + 4 * button;
}

}  // namespace

// The icon and the message side by side above a row of buttons, laid out by
// Qt. The metrics are those of the classic message box: 8-pixel margins, 10
// between icon and text and above the buttons, buttons of 75 x 25 pixels 8
// apart, the text wrapped at 360 pixels. The buttons keep the order of
// TMsgDlgBtn (one button-box role for all, so the style does not reorder them).
TForm* CreateMessageDialog(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto form = std::make_unique<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetPosition(poScreenCenter);
    form->SetCaption(type == mtCustom ? (Application ? Application->Title() : std::string())
                                      : kCaptions[type]);
    QWidget* w = form->Widget();
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    if (type != mtCustom) {
        static const QStyle::StandardPixmap icons[] = {
            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
            QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
        auto* image = new QLabel(w);
        image->setObjectName("Image");
        image->setPixmap(QApplication::style()->standardIcon(icons[type]).pixmap(32, 32));
        image->setFixedSize(32, 32);
        grid->addWidget(image, 0, 0, Qt::AlignTop);
    }

    auto* label = new TLabel(form.get());
    label->SetName("Message");
    label->SetShowAccelChar(false);
    label->SetParent(form.get());
    label->SetWordWrap(true);
    label->SetAutoSize(false);
    label->SetCaption(msg);
    QFontMetrics fm(label->Widget()->font());
    QRect text = fm.boundingRect(QRect(0, 0, 360, 100000), Qt::TextWordWrap,
                                 qt::ToQ(msg.empty() ? " " : msg));
    label->Widget()->setFixedSize(text.width() + 2, text.height());
    grid->addWidget(label->Widget(), 0, type != mtCustom ? 1 : 0, Qt::AlignTop);

    auto* box = new QDialogButtonBox(Qt::Horizontal, w);
    box->setCenterButtons(true);
    box->layout()->setSpacing(8);
    grid->addWidget(box, 1, 0, 1, grid->columnCount());

    TMsgDlgBtn defaultBtn = buttons.Contains(mbOK)    ? mbOK
                            : buttons.Contains(mbYes) ? mbYes
                                                      : mbRetry;
    TMsgDlgBtn cancelBtn = buttons.Contains(mbCancel) ? mbCancel
                           : buttons.Contains(mbNo)   ? mbNo
                                                      : mbOK;
    for (int b = mbYes; b <= mbHelp; ++b) {
        auto kind = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(kind)) continue;
        auto* button = new TButton(form.get());
        button->SetName(kButtons[b].name);
        button->SetCaption(kButtons[b].caption);
        button->SetModalResult(kButtons[b].result);
        button->SetDefault(kind == defaultBtn);
        button->SetCancel(kind == cancelBtn);
        button->SetParent(form.get());
        auto* q = qobject_cast<QPushButton*>(button->Widget());
        q->setFixedSize(75, 25);
        box->addButton(q, QDialogButtonBox::ActionRole);
        if (kind == defaultBtn) form->SetActiveControl(button);
    }
    // A caption wider than the message widens the box (the buttons stay
    // centred, the message where it is); otherwise the box keeps the size
    // of its message.
    w->adjustSize();
    const int missing = TitleBarWidth(w->windowTitle()) - form->Width();
    if (missing > 0) {
        const QMargins margins = grid->contentsMargins();
        box->setMinimumWidth(w->width() + missing - margins.left() - margins.right());
        w->adjustSize();
    }
    return form.release();
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    std::unique_ptr<TForm> form(CreateMessageDialog(msg, type, buttons));
    // The help context travels in the form's Tag.
    form->SetTag(helpContext);
    return form->ShowModal();
}

void ShowMessage(const std::string& msg) {
    std::unique_ptr<TForm> form(CreateMessageDialog(msg, mtCustom, {mbOK}));
    form->ShowModal();
}

void ShowMessageFmt(const std::string& fmt, std::initializer_list<TVarRec> args) {
    ShowMessage(Format(fmt, args));
}

}  // namespace vcl
