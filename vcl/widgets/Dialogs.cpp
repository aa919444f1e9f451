// Message boxes as forms built in code.
#include "vcl/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <memory>

#include "QtBridge.h"
#include "vcl/StdCtrls.h"

namespace vcl {

namespace {

struct ButtonInfo {
    const char* name;
    const char* caption;
    TModalResult result;
};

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

const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm"};

}  // namespace

TForm* CreateMessageDialog(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto form = std::make_unique<TForm>(Application);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetPosition(poScreenCenter);
    form->SetCaption(type == mtCustom ? (Application ? Application->Title() : std::string())
                                      : kCaptions[type]);

    const int margin = 8, spacing = 10, buttonW = 75, buttonH = 25, buttonGap = 8;
    int left = margin;
    if (type != mtCustom) {
        static const QStyle::StandardPixmap icons[] = {
            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
            QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
        auto* image = new QLabel(form->Widget());
        image->setObjectName("Image");
        image->setPixmap(QApplication::style()->standardIcon(icons[type]).pixmap(32, 32));
        image->setGeometry(margin, margin, 32, 32);
        left += 32 + spacing;
    }

    auto* label = new TLabel(form.get());
    label->SetName("Message");
    label->SetShowAccelChar(false);
    label->SetParent(form.get());
    QFontMetrics fm(label->Widget()->font());
    QRect text = fm.boundingRect(QRect(0, 0, 360, 100000), Qt::TextWordWrap,
                                 qt::ToQ(msg.empty() ? " " : msg));
    label->SetWordWrap(true);
    label->SetAutoSize(false);
    label->SetBounds(left, margin, text.width() + 2, text.height());
    label->SetCaption(msg);

    int count = 0;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) ++count;
    int buttonsW = count * buttonW + std::max(0, count - 1) * buttonGap;
    int contentH = std::max(text.height(), type != mtCustom ? 32 : 0);
    int clientW = std::max(left + text.width() + 2 + margin, buttonsW + 2 * margin);
    int clientH = margin + contentH + spacing + buttonH + margin;
    form->SetClientWidth(clientW);
    form->SetClientHeight(clientH);

    TMsgDlgBtn defaultBtn = buttons.Contains(mbOK)    ? mbOK
                            : buttons.Contains(mbYes) ? mbYes
                                                      : mbRetry;
    TMsgDlgBtn cancelBtn = buttons.Contains(mbCancel) ? mbCancel
                           : buttons.Contains(mbNo)   ? mbNo
                                                      : mbOK;
    int x = (clientW - buttonsW) / 2;
    for (int b = mbYes; b <= mbHelp; ++b) {
        auto kind = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(kind)) continue;
        auto* button = new TButton(form.get());
        button->SetName(kButtons[b].name);
        button->SetCaption(kButtons[b].caption);
        button->SetModalResult(kButtons[b].result);
        button->SetDefault(kind == defaultBtn);
        button->SetCancel(kind == cancelBtn);
        button->SetBounds(x, clientH - margin - buttonH, buttonW, buttonH);
        button->SetParent(form.get());
        if (kind == defaultBtn) form->SetActiveControl(button);
        x += buttonW + buttonGap;
    }
    return form.release();
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    std::unique_ptr<TForm> form(CreateMessageDialog(msg, type, buttons));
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
