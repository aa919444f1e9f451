// TBitBtn: stock kinds with their captions, glyphs, results and roles.
#include "vcl/Buttons.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <iterator>

#include "QtBridge.h"
#include "vcl/Forms.h"
#include "vcl/Resources.h"

namespace vcl {

namespace {

// What a kind brings: its caption, modal result and role, and the style's
// stock icon for it. The style may lack the newer icons (Abort, Retry,
// Ignore, All: Fusion has none); the fallback is the nearest older one.
struct KindInfo {
    const char* caption;
    TModalResult result;
    bool isDefault, isCancel;
    QStyle::StandardPixmap icon, fallbackIcon;
};

const KindInfo kKinds[] = {
    {"", mrNone, false, false, QStyle::SP_CustomBase, QStyle::SP_CustomBase},  // bkCustom
    {"OK", mrOk, true, false, QStyle::SP_DialogOkButton, QStyle::SP_DialogOkButton},
    {"Cancel", mrCancel, false, true, QStyle::SP_DialogCancelButton, QStyle::SP_DialogCancelButton},
    {"&Help", mrNone, false, false, QStyle::SP_DialogHelpButton, QStyle::SP_DialogHelpButton},
    {"&Yes", mrYes, true, false, QStyle::SP_DialogYesButton, QStyle::SP_DialogOkButton},
    {"&No", mrNo, false, true, QStyle::SP_DialogNoButton, QStyle::SP_DialogCancelButton},
    {"&Close", mrNone, false, false, QStyle::SP_DialogCloseButton, QStyle::SP_DialogCloseButton},
    {"Abort", mrAbort, false, false, QStyle::SP_DialogAbortButton, QStyle::SP_BrowserStop},
    {"&Retry", mrRetry, false, false, QStyle::SP_DialogRetryButton, QStyle::SP_BrowserReload},
    {"&Ignore", mrIgnore, false, false, QStyle::SP_DialogIgnoreButton, QStyle::SP_MediaSkipForward},
    {"&All", mrAll, false, false, QStyle::SP_DialogYesToAllButton, QStyle::SP_DialogYesButton},
};
static_assert(std::size(kKinds) == std::size(BitBtnKindNames));

QIcon StockIcon(const QWidget* button, TBitBtnKind kind) {
    QIcon icon = button->style()->standardIcon(kKinds[kind].icon, nullptr, button);
    return icon.isNull() ? button->style()->standardIcon(kKinds[kind].fallbackIcon, nullptr, button)
                         : icon;
}

// One of the glyph's images with its transparent colour masked out (by
// default the colour of its bottom-left pixel). Glyphs are bitmaps without
// alpha; in an image with alpha only opaque pixels of that colour go.
QPixmap GlyphPart(const QImage& image, int count, int index, TColor transparent) {
    int w = image.width() / std::max(1, count);
    QPixmap part = QPixmap::fromImage(image.copy(w * index, 0, w, image.height()));
    QColor key = transparent == clDefault ? image.pixelColor(0, image.height() - 1)
                                          : qt::ToQColor(transparent);
    key.setAlpha(255);
    part.setMask(part.createMaskFromColor(key, Qt::MaskInColor));
    return part;
}

}  // namespace

TBitBtnKind StringToBitBtnKind(const std::string& s) {
    int i = IndexOfName(s, BitBtnKindNames);
    if (i < 0) throw EConvertError("'" + s + "' is not a button kind");
    return static_cast<TBitBtnKind>(i);
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(new TBitmap) {
    glyph_->OnChange = [this](TObject*) { ApplyGlyph(); };
}

TBitBtn::~TBitBtn() { delete glyph_; }

void TBitBtn::SetKind(TBitBtnKind k) {
    if (k != bkCustom) {
        SetDefault(kKinds[k].isDefault);
        SetCancel(kKinds[k].isCancel);
        SetCaption(kKinds[k].caption);
        SetModalResult(kKinds[k].result);
    }
    kind_ = k;
    ApplyGlyph();
}

void TBitBtn::SetNumGlyphs(int n) {
    numGlyphs_ = std::clamp(n, 1, 4);
    ApplyGlyph();
}

void TBitBtn::SetLayout(TButtonLayout l) {
    layout_ = l;
    ApplyGlyph();
}

void TBitBtn::SetSpacing(int s) { spacing_ = s; }

void TBitBtn::ReadDesignSettings() {
    TButton::ReadDesignSettings();
    std::string text = Caption();
    if (HasDesignProperty("Kind")) {
        TBitBtnKind k = StringToBitBtnKind(DesignString("Kind"));
        // The stock values of the kind, then what the layout states itself.
        if (k != bkCustom) {
            TButton::SetDefault(DesignBool("Default", kKinds[k].isDefault));
            SetCancel(DesignBool("Cancel", kKinds[k].isCancel));
            SetModalResult(DesignInt("ModalResult", kKinds[k].result));
            TControl::SetCaption(text.empty() ? kKinds[k].caption : text);
        }
        kind_ = k;
    }
    if (HasDesignProperty("Glyph")) glyph_->LoadFromFile(DesignString("Glyph"));
    numGlyphs_ = std::clamp(DesignInt("NumGlyphs", numGlyphs_), 1, 4);
    layout_ = DesignEnum("Layout", ButtonLayoutNames, layout_);
}

void TBitBtn::WidgetBound() {
    TButton::WidgetBound();
    ApplyGlyph();
}

void TBitBtn::ApplyGlyph() {
    auto* b = qobject_cast<QPushButton*>(Widget());
    if (!b) return;
    QIcon icon;
    if (!glyph_->Empty()) {
        // A package's glyph may come from its language resource module.
        QImage image(qt::ToQ(ResolveResource(glyph_->FileName())));
        if (!image.isNull()) {
            icon.addPixmap(GlyphPart(image, numGlyphs_, 0, glyph_->TransparentColor()),
                           QIcon::Normal);
            if (numGlyphs_ >= 2)
                icon.addPixmap(GlyphPart(image, numGlyphs_, 1, glyph_->TransparentColor()),
                               QIcon::Disabled);
            b->setIconSize(QSize(image.width() / numGlyphs_, image.height()));
        }
    } else if (kind_ != bkCustom) {
        icon = StockIcon(b, kind_);  // the style greys it out when disabled
        b->setIconSize(QSize(16, 16));
    }
    b->setIcon(icon);
    // Qt places the icon before the text; a right-to-left button puts it after.
    b->setLayoutDirection(layout_ == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::Click() {
    if (kind_ == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            TControl::Click();
            form->Close();
            return;
        }
    }
    TButton::Click();
}

}  // namespace vcl
