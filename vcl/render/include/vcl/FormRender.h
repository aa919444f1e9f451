// FormRender.h - forms as PNG pictures, for documentation and tests: the
// support library vcl_render, apart from the layer itself.
#pragma once

#include <string>

#include "vcl/Forms.h"

namespace vcl {

// Renders the form as a user would see it: OUTER size, with a drawn frame
// and title bar carrying the caption (small caption for tool windows; close,
// minimise and maximise boxes only where the form has them) around the
// client area. The form need not be visible. Returns false when the file
// cannot be written.
bool RenderFormToPng(TCustomForm* form, const std::string& fileName);

}  // namespace vcl
