// Top-level windows as programs and tools see them: the backend they are shown through,
// and their back buffers.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/gui/backend.h"
#include "platform/gui/window.h"

namespace qv {

// Chooses the backend native windows and input go through (backend(), context.h).
// Windows that are open keep working: they get a native window on the new one.
void setBackend(std::unique_ptr<Backend> b);

// The back buffer of the top-level window `w` lies in (null when it has none).
cairo_surface_t* backBufferOf(Window& w);
// Writes the back buffer of the top-level window `w` lies in as a PNG file, with all of
// its pixels (twice the window's size at scale 2).
// False, with `why` filled, when there is no buffer or the file cannot be written.
bool writeWindowPng(Window& w, const std::string& path, std::string* why = nullptr);

}  // namespace qv
