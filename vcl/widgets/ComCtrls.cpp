// TProgressBar on QProgressBar, its position kept within Min..Max.
#include "vcl/ComCtrls.h"

#include <QProgressBar>

namespace vcl {

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

QWidget* TProgressBar::CreateWidget(QWidget* parent) { return new QProgressBar(parent); }

// A minimum above the maximum takes the maximum along, so that min_ <= max_ holds for the clamp in
// SetPosition. With 0..100 at 50, SetMin(120) gives 120..120 at 120.
void TProgressBar::SetMin(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    SetPosition(position_);
}

void TProgressBar::SetMax(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetPosition(position_);
}

void TProgressBar::SetPosition(int v) {
    position_ = std::clamp(v, min_, max_);
    Apply();
}

void TProgressBar::StepIt() { StepBy(step_); }

void TProgressBar::StepBy(int delta) {
    // Added in 64 bits: a large step near the end of the int range is clamped instead of
    // overflowing.
    long long p = static_cast<long long>(position_) + delta;
    SetPosition(static_cast<int>(std::clamp<long long>(p, min_, max_)));
}

void TProgressBar::SetOrientation(TProgressBarOrientation o) {
    orientation_ = o;
    Apply();
}

void TProgressBar::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    // The widget's own values come first and serve as fallbacks for the design properties below.
    // The fields are set directly, since WidgetBound applies them all afterwards.
    if (auto* b = qobject_cast<QProgressBar*>(Widget())) {
        min_ = b->minimum();
        max_ = std::max(b->maximum(), min_);
        position_ = std::clamp(b->value(), min_, max_);
        if (b->orientation() == Qt::Vertical) orientation_ = pbVertical;
    }
    min_ = DesignInt("Min", min_);
    max_ = std::max(DesignInt("Max", max_), min_);
    position_ = std::clamp(DesignInt("Position", position_), min_, max_);
    step_ = DesignInt("Step", step_);
}

void TProgressBar::WidgetBound() {
    TWinControl::WidgetBound();
    SetClickFromMouse(true);
    if (auto* b = qobject_cast<QProgressBar*>(Widget())) b->setTextVisible(false);
    Apply();
}

void TProgressBar::Apply() {
    auto* b = qobject_cast<QProgressBar*>(Widget());
    if (!b) return;
    b->setOrientation(orientation_ == pbVertical ? Qt::Vertical : Qt::Horizontal);
    if (max_ > min_) {
        // The range goes first because QProgressBar ignores a value outside its current range.
        b->setRange(min_, max_);
        b->setValue(position_);
    } else {
        // Qt shows a busy bar for an empty range; an empty range shows nothing.
        b->setRange(0, 1);
        b->setValue(0);
    }
}

}  // namespace vcl
