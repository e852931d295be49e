// Writing back-buffer pixels to a PNG file (screenshots, test output).
#pragma once

#include <cairo.h>

#include <string>

#include "platform/draw/geometry.h"

namespace qv {

// Writes the part `rect` (device coordinates, logical pixels) of a back buffer as a PNG
// file, with every pixel the buffer holds for it (about scale x scale of them). The part is
// clipped to the surface; false when nothing is left or the file cannot be written, with
// the reason in `why` when given (the system's words for a failed open or write). A file
// that could not be written whole is removed.
bool writePng(cairo_surface_t* surface, const DeviceRect& rect, const std::string& path,
              std::string* why = nullptr);

}  // namespace qv
