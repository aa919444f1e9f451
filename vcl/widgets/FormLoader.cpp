// Form layouts: the one function that opens a .ui resource, the loader that
// builds a form's controls from it, and the registry of control classes.
#include <QBuffer>
#include <QFile>
#include <QUiLoader>
#include <QWidget>
#include <cstring>
#include <map>

#include "QtBridge.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Resources.h"
#include "vcl/StdCtrls.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

class TFormWidget;
// Defined in Forms.cpp next to TFormWidget, so the loader can create a form's window while knowing
// the class only by this declaration.
QWidget* NewFormWidget(TCustomForm* form);

// --- the class registry ----------------------------------------------------------

namespace {

// The map is built on the first call, which lets other source files register classes from their
// own static initialisers.
std::map<std::string, TControlFactory>& Classes() {
    static std::map<std::string, TControlFactory> classes = [] {
        std::map<std::string, TControlFactory> m;
        m["TLabel"] = [](TComponent* o) -> TControl* { return new TLabel(o); };
        m["TEdit"] = [](TComponent* o) -> TControl* { return new TEdit(o); };
        m["TMemo"] = [](TComponent* o) -> TControl* { return new TMemo(o); };
        m["TButton"] = [](TComponent* o) -> TControl* { return new TButton(o); };
        m["TBitBtn"] = [](TComponent* o) -> TControl* { return new TBitBtn(o); };
        m["TPanel"] = [](TComponent* o) -> TControl* { return new TPanel(o); };
        m["TProgressBar"] = [](TComponent* o) -> TControl* { return new TProgressBar(o); };
        m["TStringGrid"] = [](TComponent* o) -> TControl* { return new TStringGrid(o); };
        m["TListBox"] = [](TComponent* o) -> TControl* { return new TListBox(o); };
        m["TComboBox"] = [](TComponent* o) -> TControl* { return new TComboBox(o); };
        return m;
    }();
    return classes;
}

// The class a widget class stands for when the layout names none.
const char* DefaultClass(const QWidget* w) {
    static const std::pair<const char*, const char*> map[] = {
        {"QLabel", "TLabel"},
        {"QLineEdit", "TEdit"},
        {"QPlainTextEdit", "TMemo"},
        {"QPushButton", "TButton"},
        {"QProgressBar", "TProgressBar"},
        {"QTableWidget", "TStringGrid"},
        {"QListWidget", "TListBox"},
        {"QComboBox", "TComboBox"},
        {"QFrame", "TPanel"},
        {"QWidget", "TPanel"},
    };
    // Class names are compared exactly, without looking at base classes: a QLabel is also a
    // QFrame, yet must become a TLabel and not a TPanel. A class missing from the table gives
    // nullptr, and LoadLayout then makes no control for the widget.
    const char* cls = w->metaObject()->className();
    for (const auto& [q, v] : map)
        if (std::strcmp(cls, q) == 0) return v;
    return nullptr;
}

TResourceRedirect& Redirect() {
    // An empty function means that no redirect is set; LoadFormLayout tests for that before
    // calling it.
    static TResourceRedirect redirect;
    return redirect;
}

// Builds the top level as the form's own widget and records every other
// widget it creates, in the layout's order (parents before children).
class FormUiLoader : public QUiLoader {
public:
    explicit FormUiLoader(TCustomForm* form) : form_(form) {}
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        // The first widget asked for without a parent is the layout's top level. Its class name in
        // the layout is ignored, since a form's window has to be a TFormWidget.
        if (!parent && !top) {
            top = NewFormWidget(form_);
            top->setObjectName(name);
            return top;
        }
        QWidget* w = QUiLoader::createWidget(className, parent, name);
        if (w) created.push_back(w);
        return w;
    }
    QWidget* top = nullptr;
    std::vector<QWidget*> created;

private:
    TCustomForm* form_;
};

// A name that no other component of the owner has: Name, Name_1, Name_2 ...
std::string UniqueName(TComponent* owner, const std::string& name) {
    // If Main and Main_1 are taken, the result is Main_2. Without an owner there is nothing to
    // clash with and the name stays.
    if (!owner || !owner->FindComponent(name)) return name;
    for (int i = 1;; ++i) {
        std::string n = name + "_" + std::to_string(i);
        if (!owner->FindComponent(n)) return n;
    }
}

}  // namespace

void RegisterControlClass(const std::string& vclClass, TControlFactory factory) {
    // Registering a name again replaces its factory, the built-in ones included.
    Classes()[vclClass] = std::move(factory);
}

const TControlFactory* FindControlClass(const std::string& vclClass) {
    auto& m = Classes();
    auto it = m.find(vclClass);
    // The pointer leads into the map. Later registrations do not move it, because std::map keeps
    // its elements in place.
    return it == m.end() ? nullptr : &it->second;
}

// --- opening a layout ---------------------------------------------------------------

void SetResourceRedirect(TResourceRedirect redirect) { Redirect() = std::move(redirect); }

std::string LoadFormLayout(const std::string& uiResource) {
    std::string name = uiResource;
    if (Redirect()) {
        std::string mapped = Redirect()(uiResource);
        // An empty answer from the redirect means that this resource keeps its own name.
        if (!mapped.empty()) name = mapped;
    }
    name = ResolveResource(name);  // the package's language module first
    QFile file(ToQ(name));
    // The message carries the name the caller asked for, not the one it was mapped to.
    if (!file.open(QIODevice::ReadOnly)) throw EReadError("Resource " + uiResource + " not found");
    QByteArray data = file.readAll();
    // The size is passed along, so the text is not cut at a zero byte.
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// --- building a form ------------------------------------------------------------------

void TCustomForm::LoadLayout(const std::string& uiResource) {
    std::string text = LoadFormLayout(uiResource);
    // QBuffer reads from this array without owning it, so the array has to outlive the load below.
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FormUiLoader loader(this);
    QWidget* top = loader.load(&buffer, nullptr);
    if (!top || top != loader.top) {
        delete top;
        throw EReadError("Resource " + uiResource +
                         " is not a form layout: " + FromQ(loader.errorString()));
    }
    std::string formName = FromQ(top->objectName());
    top->setObjectName(QString());
    BindWidget(top);
    // A second form from the same layout under the same owner gets a suffix, such as MainForm_1,
    // as component names within an owner are kept distinct.
    if (!formName.empty()) SetName(UniqueName(Owner(), formName));

    // The form itself comes first, so its own event properties, Realign and Loaded are handled by
    // the same loops as those of its controls.
    std::vector<TControl*> controls{this};
    for (QWidget* w : loader.created) {
        std::string cls = FromQ(w->property("vclClass").toString());
        if (cls.empty()) {
            const char* d = DefaultClass(w);
            // A widget with neither a vclClass nor a default stays a plain Qt widget. A class that
            // is named but not registered stops the load instead.
            if (!d) continue;
            cls = d;
        }
        const TControlFactory* factory = FindControlClass(cls);
        if (!factory) throw EReadError("Class " + cls + " not found");
        // The parent is the control of the nearest ancestor widget that has one.
        TWinControl* parent = this;
        // Parents come before children in created, so the control of an ancestor is already bound
        // when its children look for it. Ancestors without a windowed control are passed over, and
        // the form is the last resort.
        for (QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget())
            if (auto* p = dynamic_cast<TWinControl*>(FindControl(a))) {
                parent = p;
                break;
            }
        TControl* c = (*factory)(this);
        c->BindWidget(w, parent);
        controls.push_back(c);
        layoutControls_.push_back(c->Name());
    }

    // The handlers the layout names, bound when the form publishes them.
    for (TControl* c : controls) {
        for (const QByteArray& prop : c->Widget()->dynamicPropertyNames()) {
            // A capital letter must follow On: OnClick is taken as an event, while On, Once and
            // Online are not.
            if (!prop.startsWith("On") || prop.size() < 3 || !(prop[2] >= 'A' && prop[2] <= 'Z'))
                continue;
            std::string event = prop.toStdString();
            std::string handler = FromQ(c->Widget()->property(prop.constData()).toString());
            if (handler.empty()) continue;
            if (!c->EventByName(event))
                throw EReadError("Property " + c->Name() + "." + event + " does not exist");
            // Only noted here. PublishHandler later assigns the handler and removes the entry, and
            // CheckHandlers refuses to show the form while an entry is left. layoutHandlers_ keeps
            // the name even after that.
            pending_.push_back(PendingHandler{c, event, handler});
            layoutHandlers_.push_back(handler);
        }
    }

    // Waits until every control exists, so each parent is aligned with all its children in place.
    // Loaded follows in a loop of its own, when the whole form has been realigned.
    for (TControl* c : controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    for (TControl* c : controls) c->Loaded();

    std::string active = DesignString("ActiveControl");
    if (!active.empty()) {
        auto* c = dynamic_cast<TWinControl*>(FindComponent(active));
        if (!c) throw EReadError("Control '" + active + "' not found");
        // Set directly, because SetActiveControl throws for a control that cannot take the focus
        // at this moment. FocusFirst checks CanFocus when the form is shown.
        activeControl_ = c;
    }
}

}  // namespace vcl
