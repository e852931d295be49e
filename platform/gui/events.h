// Taking events from the queue, for the message boxes' nested loop: the same filter as
// APPEVENT's (app.h), without its wait.
// Internal header, included only from: platform/gui/
#pragma once

#include "platform/gui/queue_detail.h"

namespace qv::gui_detail {

// One event taken from the queue without blocking: false when nothing is queued and the
// backend had no input ready.
bool takeEvent(Event& out);

}  // namespace qv::gui_detail
