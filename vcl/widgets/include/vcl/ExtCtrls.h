// ExtCtrls: TPanel, a container with bevels (.ui: QFrame or QWidget).
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/vcl_export.h"

namespace vcl {

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
inline constexpr const char* PanelBevelNames[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};

// A panel: holds controls; its caption is drawn centred; BevelOuter and
// BevelInner draw a raised or lowered edge (default: outer raised, inner
// none, width 1).
class VCL_API TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& s) override;
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel b);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    void ApplyBevel();
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
    std::string panelCaption_;
};

}  // namespace vcl
