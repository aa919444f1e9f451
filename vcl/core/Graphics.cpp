// Colours, fonts and bitmaps as values.
#include "vcl/Graphics.h"

#include <cmath>

namespace vcl {

namespace {

// Turns colours into names, text and RGB values, and holds fonts and bitmaps as plain values that
// report their own changes. One name table serves both directions of the colour text, and a second
// table resolves system colours to fixed RGB. The font setters compare first, store, and then call
// OnChange, so a handler sees the new state and hears nothing when a setter repeats the current
// value. A bitmap here is a file name and a transparent colour.
struct ColorName {
    TColor color;
    const char* name;
};

// Both IdentToColor and ColorToString scan this table from the top, so if two entries had the same
// value, the earlier name would be the one written.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The classic Windows scheme, index = system colour number, as 0x00BBGGRR.
const TColor kSystemColors[] = {
    0xC0C0C0,  // scroll bar
    0x808000,  // background (teal desktop)
    0x800000,  // active caption (navy)
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3D dark shadow
    0xC0C0C0,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
};

}  // namespace

TColor ColorToRGB(TColor color) {
    // A negative value marks a system colour whose number is in the low byte. For example
    // 0x80000005 gives index 5, the window entry, and so 0xFFFFFF. A number past the end of the
    // table gives black.
    if (color < 0) {
        unsigned index = static_cast<unsigned>(color) & 0xFF;
        if (index < sizeof kSystemColors / sizeof kSystemColors[0]) return kSystemColors[index];
        return clBlack;
    }
    // The two special constants must be tested before the mask below, which would cut them down to
    // ordinary colours.
    if (color == clNone) return clWhite;
    if (color == clDefault) return clBlack;
    // Drops the top byte, so 0x02123456 becomes 0x123456.
    return color & 0xFFFFFF;
}

// Tries the names first, ignoring case, then reads the text as a number. On a false return the
// caller's colour is left untouched.
bool IdentToColor(const std::string& ident, TColor& color) {
    for (const auto& c : kColorNames)
        if (SameText(ident, c.name)) {
            color = c.color;
            return true;
        }
    std::string t = Trim(ident);
    if (t.empty()) return false;
    std::int64_t v;
    try {
        v = StrToInt64(t);
    } catch (const EConvertError&) {
        return false;
    }
    // Keeps the low 32 bits and reinterprets them as signed, so that numbers with the top bit set
    // come back as system colours: 2147483653 is 0x80000005, system colour 5.
    color = static_cast<TColor>(static_cast<std::uint32_t>(v));
    return true;
}

TColor StringToColor(const std::string& s) {
    TColor c;
    if (!IdentToColor(s, c)) throw EConvertError("'" + s + "' is not a valid colour");
    return c;
}

std::string ColorToString(TColor color) {
    for (const auto& c : kColorNames)
        if (c.color == color) return c.name;
    // Values without a name are written as eight hex digits, so 0x123456 becomes "$00123456". The
    // unsigned cast keeps a negative colour at eight digits.
    return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

TFontStyles StringToFontStyles(const std::string& s) {
    TFontStyles styles;
    ForEachSetElement(s, [&](const std::string& name) {
        int i = IndexOfName(name, FontStyleNames);
        if (i < 0) throw EConvertError("'" + name + "' is not a font style");
        // The position of a name in FontStyleNames is used directly as the enum value, so that
        // table and TFontStyle must keep the same order.
        styles.Include(static_cast<TFontStyle>(i));
    });
    return styles;
}

// --- TFont ---------------------------------------------------------------------

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Assign(const TPersistent* source) {
    if (auto* f = dynamic_cast<const TFont*>(source)) {
        // An equal font, including the object itself, ends here without a notification. Otherwise
        // all six fields are copied first and OnChange runs once, with the font complete. The
        // handler itself is not copied.
        if (*f == *this) return;
        name_ = f->name_;
        height_ = f->height_;
        style_ = f->style_;
        color_ = f->color_;
        charset_ = f->charset_;
        pitch_ = f->pitch_;
        DoChange();
        return;
    }
    TPersistent::Assign(source);
}

bool TFont::operator==(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           charset_ == o.charset_ && pitch_ == o.pitch_;
}

void TFont::SetName(const std::string& name) {
    // An empty name is ignored, so the font keeps the name it had.
    if (name.empty() || name == name_) return;
    name_ = name;
    DoChange();
}

void TFont::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    DoChange();
}

int TFont::Size() const {
    // Size is derived from the height, with the sign reversed: at 96 pixels per inch, a height of
    // -11 gives 8.25 and so 8 points. A positive height therefore reports a negative size.
    return static_cast<int>(std::lround(-height_ * 72.0 / DesignPixelsPerInch));
}

// Only the height is stored. At 96 pixels per inch, 8 points is 10.67 pixels, rounded to 11 and
// stored as -11. SetHeight does the comparison and the notification.
void TFont::SetSize(int points) {
    SetHeight(
        -static_cast<int>(std::lround(points * static_cast<double>(DesignPixelsPerInch) / 72.0)));
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    DoChange();
}

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    DoChange();
}

void TFont::SetCharset(TFontCharset c) {
    if (c == charset_) return;
    charset_ = c;
    DoChange();
}

void TFont::SetPitch(TFontPitch p) {
    if (p == pitch_) return;
    pitch_ = p;
    DoChange();
}

void TFont::DoChange() {
    if (OnChange) OnChange(this);
}

// --- TBitmap -------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent* source) {
    // Assigning null empties the bitmap, whereas TFont passes a null source on to the base class.
    if (!source) {
        Clear();
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(source)) {
        fileName_ = b->fileName_;
        transparentColor_ = b->transparentColor_;
        // There is no equality test here, so assigning an identical bitmap still notifies.
        DoChange();
        return;
    }
    TPersistent::Assign(source);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    // Records the name and does not open the file. OnChange runs even if the name is the same as
    // before.
    fileName_ = fileName;
    DoChange();
}

void TBitmap::Clear() {
    // Clearing an empty bitmap is silent. The transparent colour survives a clear.
    if (fileName_.empty()) return;
    fileName_.clear();
    DoChange();
}

void TBitmap::SetTransparentColor(TColor c) {
    if (c == transparentColor_) return;
    transparentColor_ = c;
    DoChange();
}

void TBitmap::DoChange() {
    if (OnChange) OnChange(this);
}

}  // namespace vcl
