// The event queue, focus and the application's backend.
//
// APPEVENT blocks until there is an event with a target window: input first (in arrival
// order), then repaints (one per window, coalesced). Before it blocks it presents every
// changed part of the back buffers through the backend.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/backend.h"
#include "platform/gui/context.h"
#include "platform/gui/window.h"
#include "platform/runtime/value.h"

namespace qv {

// Mouse input goes to the window holding the capture, else to the topmost, deepest window
// under the pointer, with mp1 {x, y} in the target's own coordinates. While a box is up,
// input for other windows is dropped. With no window left and no input possible there is
// nothing to wait for: it then returns kNone with oQVP null instead of blocking forever.
int APPEVENT(Value& mp1, Value& mp2, ObjectPtr& oQVP, CallSite where = CallSite());
// Gives the input focus to a top-level window; returns the previous holder (may be null).
ObjectPtr SETAPPFOCUS(const ObjectPtr& window, CallSite where = CallSite());
ObjectPtr focusedWindow();

// Queues an event for a window (used by the window layer and by backends).
void postEvent(int code, const Value& mp1, const Value& mp2, const WindowPtr& target);
// Queues a repaint of `w` (coalesced with any queued repaint of the same window).
void postPaint(const WindowPtr& w);
// Queues a repaint of part of `w` (device pixels); parts queued for one window unite, and
// a whole repaint queued for it covers them.
void postPaintPart(const WindowPtr& w, const DeviceRect& part);
bool eventsPending();
// Drops every queued event (for tests).
void clearEvents();

// The backend that native windows and input go through, chosen by the program
// (platform/backend). Until one is set, windows draw into their back buffers, nothing is
// shown and no input comes.
Backend& backend();
void setBackend(std::unique_ptr<Backend> b);

// Work the window layer skips or reuses where it can prove the pixels come out the same as
// the literal repaint: geometry kept until something moves, one drawing context per
// presentation space while its window's region stays the same, a queued repaint dropped
// when the repaint just done drew it already, opaque lines, boxes and arcs written from
// their kept rasterisation (platform/draw/shape_cache.h), text laid out once per font
// and caption, and a picture stretched to a fractional scale once per size. All on by default;
// tests turn them off to compare the pictures event by event.
struct RepaintShortcuts {
  bool cacheGeometry = true;
  bool reuseDrawingContext = true;
  bool paintOnce = true;
  bool cacheShapes = true;
  bool reuseTextLayouts = true;
  bool reuseStretchedPictures = true;
  // Every shortcut off: the literal repaint.
  static RepaintShortcuts none() { return {false, false, false, false, false, false}; }
};
RepaintShortcuts repaintShortcuts();
void setRepaintShortcuts(const RepaintShortcuts& s);

// Work for the thread that runs the event loop, handed over from other threads: when
// `wakeFd` (a descriptor the work's owner makes readable from any thread, and drains in
// `work`) becomes readable, the loop's wait returns and `work` runs on the loop's thread
// before it waits again. A backend that blocks includes loopWakeFd() (-1: none) among what
// it waits on. An empty `work` ends it.
void setLoopWork(std::function<void()> work, int wakeFd);
int loopWakeFd();

// Dispatches queued events (APPEVENT + handleEvent) until none is left, without blocking:
// for tests, and for programs that want a picture of a window without an event loop.
void dispatchPending();

// The top-level windows that exist now, oldest first.
std::vector<WindowPtr> topLevelWindows();

// The back buffer of the top-level window `w` lies in (null when it has none).
cairo_surface_t* backBufferOf(Window& w);
// Writes the back buffer of the top-level window `w` lies in as a PNG file, with all of
// its pixels (twice the window's size at scale 2).
// False, with `why` filled, when there is no buffer or the file cannot be written.
bool writeWindowPng(Window& w, const std::string& path, std::string* why = nullptr);

}  // namespace qv
