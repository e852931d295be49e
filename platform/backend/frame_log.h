// A record of the frames the backends hand to the window system, for measuring start-up
// and frame rates the same way on every backend: when the environment variable
// QV_FRAME_LOG names a file, each frame handed over (committed to the compositor, or sent
// to the X server) appends one line to it,
//   TIME TITLE
// TIME the wall clock in nanoseconds since the epoch, TITLE the window's. A file that
// cannot be written is said once on stderr, and the program goes on without the record.
#pragma once

#include <string>

namespace qv {

void noteFrameHandedOver(const std::string& title);

}  // namespace qv
