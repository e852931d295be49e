// SDL is loaded when the program first asks for the X11 backend, not when it starts: a
// program on Wayland never loads it. (Debian's SDL 2 needs GBM and wayland-egl, which are
// Mesa's and EGL's, and a sound stack.) sdl_library.cpp defines the SDL functions the
// backend calls, each forwarding to the library once loaded.
// Internal header, included only from: platform/backend/
#pragma once

#include <string>

namespace qv {

// Loads the SDL library (once); false, with `why` filled, when it cannot be loaded.
bool loadSdlLibrary(std::string* why);
// The library's function `name` (for the forwarding definitions).
void* sdlSymbol(const char* name);

}  // namespace qv
