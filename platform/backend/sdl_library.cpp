/*
 * Loads the SDL 2 shared library at run time with dlopen and defines, under SDL's own C names,
 * each SDL function the backend calls, so the program links without SDL. library() opens the
 * library at most once and keeps the handle and any load error in function statics. loadSdlLibrary
 * reports that outcome. Every forwarding function resolves its symbol through sdlSymbol on its
 * first call and caches the pointer. loadSdlLibrary must succeed before any forwarded function is
 * called; otherwise the first such call aborts the process.
 */
#include "platform/backend/sdl_library.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

// Both statics are set on the first call only. A failed load is never retried, and later calls see
// the same handle and the same dlerror text, so `why` stays meaningful even after other dl calls
// have cleared dlerror.
void* library(std::string* why) {
  // Loaded once and kept: SDL's own threads and handlers stay valid for the process's life.
  static void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  static const std::string error = handle ? "" : dlerror();
  // `why` is written only on failure; on success it is left as the caller had it.
  if (!handle && why) *why = error;
  return handle;
}

}  // namespace

// The function `name` of the library. The backend loads the library before its first call;
// a call without it is a fault of the program, said in one line before it ends.
void* sdlSymbol(const char* name) {
  std::string why;
  void* lib = library(&why);
  // With no library there is no lookup, and the message then carries the load error instead of
  // saying the symbol is missing.
  void* f = lib ? dlsym(lib, name) : nullptr;
  if (!f) {
    std::fprintf(stderr, "The SDL library cannot give %s: %s\n", name,
                 lib ? "the library lacks it" : why.c_str());
    // Aborting here rather than returning null, because the forwarding functions call the pointer
    // without checking it.
    std::abort();
  }
  return f;
}

bool loadSdlLibrary(std::string* why) {
  if (library(why)) return true;
  // library() put the bare dlerror text into `why`; this prefixes it, so the caller gets the whole
  // reason in one line.
  if (why) *why = "the SDL library cannot be loaded: " + *why;
  return false;
}

}  // namespace qv

// Each function as SDL.h declares it (a different signature would not compile beside that
// declaration), forwarding to the library's.
#define QV_SDL_FORWARD(Result, name, params, args)                                    \
  extern "C" Result SDLCALL name params {                                             \
    static auto* const f = reinterpret_cast<decltype(&(name))>(qv::sdlSymbol(#name)); \
    return f args;                                                                    \
  }

// Each definition below is resolved lazily: its function-local static is initialised on the first
// call, once even across threads by C++ static initialisation. A function the program never calls
// is never looked up, and one the library lacks aborts only when it is first called.
QV_SDL_FORWARD(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled))
QV_SDL_FORWARD(void, SDL_ClearError, (void), ())
QV_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
               (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
               (pixels, width, height, depth, pitch, format))
QV_SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
               (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags))
QV_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
QV_SDL_FORWARD(Uint8, SDL_EventState, (Uint32 type, int state), (type, state))
QV_SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
QV_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
QV_SDL_FORWARD(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
QV_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
               (displayIndex, rect))
QV_SDL_FORWARD(const char*, SDL_GetError, (void), ())
QV_SDL_FORWARD(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y))
QV_SDL_FORWARD(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode))
QV_SDL_FORWARD(SDL_Window*, SDL_GetKeyboardFocus, (void), ())
QV_SDL_FORWARD(const Uint8*, SDL_GetKeyboardState, (int* numkeys), (numkeys))
QV_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
QV_SDL_FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
QV_SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
QV_SDL_FORWARD(int, SDL_GetWindowBordersSize,
               (SDL_Window * window, int* top, int* left, int* bottom, int* right),
               (window, top, left, bottom, right))
QV_SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
QV_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
QV_SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
               (window, info))
QV_SDL_FORWARD(void, SDL_HideWindow, (SDL_Window * window), (window))
QV_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
QV_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
QV_SDL_FORWARD(void, SDL_Quit, (void), ())
QV_SDL_FORWARD(void, SDL_RaiseWindow, (SDL_Window * window), (window))
QV_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
QV_SDL_FORWARD(SDL_bool, SDL_SetHintWithPriority,
               (const char* name, const char* value, SDL_HintPriority priority),
               (name, value, priority))
QV_SDL_FORWARD(int, SDL_SetSurfaceBlendMode, (SDL_Surface * surface, SDL_BlendMode blendMode),
               (surface, blendMode))
QV_SDL_FORWARD(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window))
QV_SDL_FORWARD(int, SDL_SetWindowModalFor, (SDL_Window * modal, SDL_Window* parent),
               (modal, parent))
QV_SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
QV_SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
QV_SDL_FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
QV_SDL_FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window))
QV_SDL_FORWARD(void, SDL_StopTextInput, (void), ())
QV_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects,
               (SDL_Window * window, const SDL_Rect* rects, int numrects),
               (window, rects, numrects))
QV_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
QV_SDL_FORWARD(int, SDL_UpperBlit,
               (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
               (src, srcrect, dst, dstrect))
