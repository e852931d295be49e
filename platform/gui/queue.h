// The event queue's posting side: events and repaints queued for windows, and work handed
// to the thread that runs the event loop. Taking events from it is app.h's APPEVENT.
#pragma once

#include <functional>

#include "platform/draw/geometry.h"
#include "platform/gui/window.h"
#include "platform/runtime/value.h"

namespace qv {

// Queues an event for a window (used by the window layer and by backends).
void postEvent(int code, const Value& mp1, const Value& mp2, const WindowPtr& target);
// Queues a repaint of `w` (coalesced with any queued repaint of the same window).
void postPaint(const WindowPtr& w);
// Queues a repaint of part of `w` (device pixels); parts queued for one window unite, and
// a whole repaint queued for it covers them.
void postPaintPart(const WindowPtr& w, const DeviceRect& part);
// Drops every queued event (for tests).
void clearEvents();

// Work for the thread that runs the event loop, handed over from other threads: when
// `wakeFd` (a descriptor the work's owner makes readable from any thread, and drains in
// `work`) becomes readable, the loop's wait returns and `work` runs on the loop's thread
// before it waits again. A backend that blocks includes loopWakeFd() (-1: none) among what
// it waits on. An empty `work` ends it.
void setLoopWork(std::function<void()> work, int wakeFd);
int loopWakeFd();

}  // namespace qv
