// Buttons: TBitBtn, a push button with a glyph and stock kinds.
//
// Setting Kind gives the button the kind's stock caption, glyph, modal
// result and role: bkOK "OK" (mrOk, default), bkCancel "Cancel" (mrCancel,
// cancel), bkYes "&Yes" (mrYes, default), bkNo "&No" (mrNo, cancel), bkHelp
// "&Help", bkClose "&Close" (closes its form), bkAbort "Abort", bkRetry
// "&Retry", bkIgnore "&Ignore", bkAll "&All" (mrAll). A caption set after
// the kind replaces the stock caption and keeps the kind.
//
//   btn->SetKind(vcl::bkCancel);
//   btn->Glyph()->LoadFromFile(":/VEKFSPkg/newfolder.bmp");
//   btn->SetNumGlyphs(2);          // normal and disabled image side by side
#pragma once

#include <string>

#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/vcl_export.h"

namespace vcl {

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
inline constexpr const char* BitBtnKindNames[] = {"bkCustom", "bkOK",     "bkCancel", "bkHelp",
                                                  "bkYes",    "bkNo",     "bkClose",  "bkAbort",
                                                  "bkRetry",  "bkIgnore", "bkAll"};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
inline constexpr const char* ButtonLayoutNames[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                                    "blGlyphBottom"};

// "bkCancel" -> bkCancel; EConvertError for an unknown name.
VCL_API TBitBtnKind StringToBitBtnKind(const std::string& s);

class VCL_API TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind k);
    // The glyph: one image, or NumGlyphs images of equal width side by side
    // (up, disabled, clicked, down); its transparent colour shows the button.
    // A bkCustom button without a glyph shows its caption alone; the other
    // kinds show their stock glyph (the style's icon for the kind) when none
    // is loaded.
    TBitmap* Glyph() const { return glyph_; }
    void SetGlyph(const TBitmap* b) { glyph_->Assign(b); }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);  // 1..4
    // Glyph left or right of the caption (top and bottom draw as left);
    // Spacing is kept for the layout but Qt's own spacing is drawn.
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout l);
    int Spacing() const { return spacing_; }
    void SetSpacing(int s);

    // bkClose closes the form; otherwise as TButton::Click.
    void Click() override;

protected:
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    void ApplyGlyph();
    TBitBtnKind kind_ = bkCustom;
    TBitmap* glyph_;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int spacing_ = 4;
};

}  // namespace vcl
