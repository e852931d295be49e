// Reading what the SDL backend put on a window's surface, for the SDL tests.
#pragma once

#include <SDL.h>

namespace qv::testing {

// The surface pixel (x, y) of an SDL window as 0xRRGGBB, whatever the surface's format.
inline Uint32 surfacePixel(SDL_Window* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  Uint32 raw = *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 r, g, b;
  SDL_GetRGB(raw, s->format, &r, &g, &b);
  return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

}  // namespace qv::testing
