// TBitBtn: stock kinds with their captions, glyphs, results and roles.
#include "vcl/Buttons.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "QtBridge.h"
#include "vcl/Forms.h"
#include "vcl/Resources.h"

namespace vcl {

namespace {

struct KindInfo {
    const char* name;
    const char* caption;
    TModalResult result;
};

const KindInfo kKinds[] = {
    {"bkCustom", "", mrNone},         {"bkOK", "OK", mrOk},
    {"bkCancel", "Cancel", mrCancel}, {"bkHelp", "&Help", mrNone},
    {"bkYes", "&Yes", mrYes},         {"bkNo", "&No", mrNo},
    {"bkClose", "&Close", mrNone},    {"bkAbort", "Abort", mrAbort},
    {"bkRetry", "&Retry", mrRetry},   {"bkIgnore", "&Ignore", mrIgnore},
    {"bkAll", "&All", mrAll},
};

// The stock glyph of a kind, drawn in the spirit of the VCL's 16 x 16 ones.
QPixmap StockGlyph(TBitBtnKind kind, bool disabled) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto color = [&](QColor c) { return disabled ? QColor(128, 128, 128) : c; };
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setWidthF(2.5);
    switch (kind) {
    case bkOK:
    case bkYes:
        pen.setColor(color(QColor(0, 128, 0)));
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
        break;
    case bkCancel:
    case bkNo:
    case bkAbort:
        pen.setColor(color(QColor(192, 0, 0)));
        p.setPen(pen);
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case bkHelp: {
        QFont f("DejaVu Sans");
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(color(QColor(0, 0, 128)));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
        break;
    }
    case bkClose:
        p.setPen(QPen(color(QColor(0, 0, 0)), 1));
        p.setBrush(color(QColor(128, 128, 0)));
        p.drawRect(QRectF(3.5, 1.5, 8, 13));
        p.setBrush(color(QColor(255, 255, 0)));
        p.drawEllipse(QPointF(9.5, 8.5), 1, 1);
        break;
    case bkRetry:
        pen.setColor(color(QColor(0, 128, 0)));
        p.setPen(pen);
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
        break;
    case bkIgnore:
        pen.setColor(color(QColor(0, 0, 128)));
        p.setPen(pen);
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case bkAll:
        pen.setColor(color(QColor(0, 128, 0)));
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(1.5, 8.5), QPointF(4.5, 12), QPointF(9, 4)}));
        p.drawPolyline(QPolygonF({QPointF(6.5, 8.5), QPointF(9.5, 12), QPointF(14.5, 4)}));
        break;
    case bkCustom: break;
    }
    return pm;
}

// One of the glyph's images with its transparent colour made transparent.
QPixmap GlyphPart(const QImage& image, int count, int index, TColor transparent) {
    int w = image.width() / std::max(1, count);
    QImage part =
        image.copy(w * index, 0, w, image.height()).convertToFormat(QImage::Format_ARGB32);
    QRgb key = transparent == clDefault ? image.pixel(0, image.height() - 1) | 0xFF000000u
                                        : qt::ToQColor(transparent).rgb();
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if ((part.pixel(x, y) | 0xFF000000u) == key) part.setPixel(x, y, 0);
    return QPixmap::fromImage(part);
}

}  // namespace

TBitBtnKind StringToBitBtnKind(const std::string& s) {
    for (int i = 0; i < static_cast<int>(sizeof kKinds / sizeof kKinds[0]); ++i)
        if (SameText(s, kKinds[i].name)) return static_cast<TBitBtnKind>(i);
    throw EConvertError("'" + s + "' is not a button kind");
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(new TBitmap) {
    glyph_->OnChange = [this](TObject*) { ApplyGlyph(); };
}

TBitBtn::~TBitBtn() { delete glyph_; }

QWidget* TBitBtn::CreateWidget(QWidget* parent) { return new QPushButton(parent); }

void TBitBtn::SetKind(TBitBtnKind k) {
    if (k != bkCustom) {
        SetDefault(k == bkOK || k == bkYes);
        SetCancel(k == bkCancel || k == bkNo);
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
            TButton::SetDefault(DesignBool("Default", k == bkOK || k == bkYes));
            SetCancel(DesignBool("Cancel", k == bkCancel || k == bkNo));
            SetModalResult(DesignInt("ModalResult", kKinds[k].result));
            TControl::SetCaption(text.empty() ? kKinds[k].caption : text);
        }
        kind_ = k;
    }
    if (HasDesignProperty("Glyph")) glyph_->LoadFromFile(DesignString("Glyph"));
    numGlyphs_ = std::clamp(DesignInt("NumGlyphs", numGlyphs_), 1, 4);
    if (HasDesignProperty("Layout")) {
        std::string l = DesignString("Layout");
        layout_ = SameText(l, "blGlyphRight")    ? blGlyphRight
                  : SameText(l, "blGlyphTop")    ? blGlyphTop
                  : SameText(l, "blGlyphBottom") ? blGlyphBottom
                                                 : blGlyphLeft;
    }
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
        icon.addPixmap(StockGlyph(kind_, false), QIcon::Normal);
        icon.addPixmap(StockGlyph(kind_, true), QIcon::Disabled);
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
