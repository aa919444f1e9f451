// ComCtrls: TProgressBar (.ui: QProgressBar).
//
//   bar->SetMax(int(size));
//   bar->SetPosition(bar->Position() + count);   // kept within Min..Max
#pragma once

#include "vcl/Controls.h"
#include "vcl/vcl_export.h"

namespace vcl {

enum TProgressBarOrientation { pbHorizontal, pbVertical };

// A progress bar. Position always lies within Min..Max: a value outside is
// clamped, and moving Min or Max past Position moves Position with it. With
// Max equal to Min the bar is empty. Defaults: Min 0, Max 100, Step 10.
class VCL_API TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Position() const { return position_; }
    void SetPosition(int v);
    int Step() const { return step_; }
    void SetStep(int v) { step_ = v; }
    void StepIt();           // Position += Step
    void StepBy(int delta);  // Position += delta
    TProgressBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TProgressBarOrientation o);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    void Apply();
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int step_ = 10;
    TProgressBarOrientation orientation_ = pbHorizontal;
};

}  // namespace vcl
