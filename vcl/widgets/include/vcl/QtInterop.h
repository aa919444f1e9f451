// QtInterop.h - the layer's colours and fonts as Qt's, for code that draws
// beside the layer with Qt (the form renderer, a host's own painting).
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "vcl/Graphics.h"
#include "vcl/vcl_export.h"

namespace vcl::qt {

// The colour on this system: a system colour (clBtnFace, ...) resolved.
VCL_API QColor ToQColor(TColor c);
// The font, with the VCL-era family names mapped to installed ones.
VCL_API QFont ToQFont(const TFont& f);

inline QString ToQ(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace vcl::qt
