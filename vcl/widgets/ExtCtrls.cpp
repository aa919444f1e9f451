// TPanel on QFrame.
#include "vcl/ExtCtrls.h"

#include <QFrame>
#include <QLabel>

#include "QtBridge.h"

namespace vcl {

namespace {

// Keeps a panel's caption, bevels and alignment in fields and mirrors them onto a QFrame with a
// child QLabel. The setters store first and then touch the widget if there is one, and WidgetBound
// applies the stored values once it exists, so properties may be set before that. SetCaption finds
// its label again by this object name.
const char* const kCaptionLabel = "vclPanelCaption";

}  // namespace

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

QWidget* TPanel::CreateWidget(QWidget* parent) { return new QFrame(parent); }

std::string TPanel::Caption() const { return panelCaption_; }

void TPanel::SetCaption(const std::string& s) {
    panelCaption_ = s;
    QWidget* w = Widget();
    if (!w) return;
    // Direct children only, so the caption label of a nested panel is not mistaken for this one's.
    auto* label = w->findChild<QLabel*>(kCaptionLabel, Qt::FindDirectChildrenOnly);
    if (s.empty()) {
        delete label;
        return;
    }
    if (!label) {
        label = new QLabel(w);
        label->setObjectName(kCaptionLabel);
        // Mouse events pass through the caption to the panel, and lower() keeps the caption
        // beneath the controls placed on it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->lower();
    }
    label->setText(qt::ToQ(s));
    label->setGeometry(w->rect());
    label->setAlignment(qt::ToQAlignment(alignment_) | Qt::AlignVCenter);
    label->show();
}

void TPanel::SetBevelOuter(TPanelBevel b) {
    bevelOuter_ = b;
    ApplyBevel();
}

void TPanel::SetBevelInner(TPanelBevel b) {
    bevelInner_ = b;
    ApplyBevel();
}

void TPanel::SetBevelWidth(int w) {
    bevelWidth_ = std::max(1, w);
    ApplyBevel();
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    // Setting the same caption again realigns the label.
    SetCaption(panelCaption_);
}

// Fills the fields without touching the widget; the present values serve as defaults.
void TPanel::ReadDesignSettings() {
    TCustomControl::ReadDesignSettings();
    bevelOuter_ = DesignEnum("BevelOuter", PanelBevelNames, bevelOuter_);
    bevelInner_ = DesignEnum("BevelInner", PanelBevelNames, bevelInner_);
    bevelWidth_ = std::max(1, DesignInt("BevelWidth", bevelWidth_));
    panelCaption_ = DesignString("Caption", panelCaption_);
    alignment_ = DesignEnum("Alignment", AlignmentNames, alignment_);
}

void TPanel::WidgetBound() {
    TCustomControl::WidgetBound();
    SetClickFromMouse(true);
    ApplyBevel();
    SetCaption(panelCaption_);
}

void TPanel::ApplyBevel() {
    auto* f = qobject_cast<QFrame*>(Widget());
    if (!f) return;
    // The inner bevel counts only when the outer is bvNone: outer bvNone with inner bvRaised draws
    // a raised frame, but outer bvSpace with inner bvRaised draws none.
    TPanelBevel b = bevelOuter_ != bvNone ? bevelOuter_ : bevelInner_;
    if (b == bvNone || b == bvSpace) {
        f->setFrameStyle(QFrame::NoFrame);
    } else {
        f->setFrameStyle(QFrame::Panel | (b == bvRaised ? QFrame::Raised : QFrame::Sunken));
        f->setLineWidth(bevelWidth_);
    }
}

}  // namespace vcl
