// Graphics: colours, fonts and bitmaps as values (no drawing here: the
// widget library turns them into Qt objects where something is drawn).
//
//   vcl::TFont f;                          // "MS Sans Serif", height -11 (8 pt)
//   f.SetStyle({vcl::fsBold});
//   form->Font()->Assign(&f);              // copies the attributes
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Classes.h"
#include "vcl/System.h"
#include "vcl/vcl_core_export.h"

namespace vcl {

// A colour: 0x00BBGGRR, or a system colour 0x800000nn (nn = the Windows
// colour index), or clNone / clDefault.
using TColor = std::int32_t;

inline constexpr TColor clScrollBar = TColor(0x80000000);
inline constexpr TColor clBackground = TColor(0x80000001);
inline constexpr TColor clActiveCaption = TColor(0x80000002);
inline constexpr TColor clInactiveCaption = TColor(0x80000003);
inline constexpr TColor clMenu = TColor(0x80000004);
inline constexpr TColor clWindow = TColor(0x80000005);
inline constexpr TColor clWindowFrame = TColor(0x80000006);
inline constexpr TColor clMenuText = TColor(0x80000007);
inline constexpr TColor clWindowText = TColor(0x80000008);
inline constexpr TColor clCaptionText = TColor(0x80000009);
inline constexpr TColor clActiveBorder = TColor(0x8000000A);
inline constexpr TColor clInactiveBorder = TColor(0x8000000B);
inline constexpr TColor clAppWorkSpace = TColor(0x8000000C);
inline constexpr TColor clHighlight = TColor(0x8000000D);
inline constexpr TColor clHighlightText = TColor(0x8000000E);
inline constexpr TColor clBtnFace = TColor(0x8000000F);
inline constexpr TColor clBtnShadow = TColor(0x80000010);
inline constexpr TColor clGrayText = TColor(0x80000011);
inline constexpr TColor clBtnText = TColor(0x80000012);
inline constexpr TColor clInactiveCaptionText = TColor(0x80000013);
inline constexpr TColor clBtnHighlight = TColor(0x80000014);
inline constexpr TColor cl3DDkShadow = TColor(0x80000015);
inline constexpr TColor cl3DLight = TColor(0x80000016);
inline constexpr TColor clInfoText = TColor(0x80000017);
inline constexpr TColor clInfoBk = TColor(0x80000018);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The RGB value (0x00BBGGRR) of a colour; system colours take the classic
// Windows scheme (clBtnFace = silver, clWindow = white, ...).
VCL_CORE_API TColor ColorToRGB(TColor color);
// "clBtnFace" <-> clBtnFace; also "$00BBGGRR" and decimal numbers.
// IdentToColor is false for an unknown text.
VCL_CORE_API bool IdentToColor(const std::string& ident, TColor& color);
VCL_CORE_API TColor StringToColor(const std::string& s);  // EConvertError when unknown
VCL_CORE_API std::string ColorToString(TColor color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
inline constexpr const char* FontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline",
                                                 "fsStrikeOut"};
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

// "fsBold,fsItalic" (also with brackets or blanks) -> the set; unknown names
// raise EConvertError.
VCL_CORE_API TFontStyles StringToFontStyles(const std::string& s);

// The pixels per inch the layouts are designed for.
inline constexpr int DesignPixelsPerInch = 96;

// A font as attributes. Defaults are the VCL's: Name "MS Sans Serif",
// Height -11 (Size 8 at 96 dpi), no style, colour clWindowText, default
// character set and pitch. Height < 0 is the character height in pixels,
// Height > 0 the cell height; Size is in points. OnChange fires after each
// change.
class VCL_CORE_API TFont : public TPersistent {
public:
    TFont();
    ~TFont() override;

    // Copies Name, Height, Style, Color, Charset and Pitch of another TFont.
    void Assign(const TPersistent* source) override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;  // -Height * 72 / 96, rounded
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset c);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch p);

    bool operator==(const TFont& o) const;

    TNotifyEvent OnChange;

protected:
    virtual void DoChange();

private:
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_;
    TColor color_ = clWindowText;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
};

// A bitmap by reference: the file or Qt resource it is loaded from, plus the
// colour that counts as transparent (by default that of its bottom-left
// pixel). The widget library reads the pixels when it draws it.
class VCL_CORE_API TBitmap : public TPersistent {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(const TPersistent* source) override;

    // A file path or a Qt resource path (":/VEKFSPkg/newfolder.bmp").
    void LoadFromFile(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    bool Empty() const { return fileName_.empty(); }
    void Clear();

    // clDefault: the bottom-left pixel's colour.
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor c);

    TNotifyEvent OnChange;

protected:
    virtual void DoChange();

private:
    std::string fileName_;
    TColor transparentColor_ = clDefault;
};

}  // namespace vcl
