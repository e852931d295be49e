// A record of the frames the backends hand to the window system, for measuring start-up
// and frame rates the same way on every backend: when the environment variable
// QV_FRAME_LOG names a file, each frame appends a line to it when it is handed over
// (committed to the compositor, or sent to the X server), and on Wayland another when the
// compositor says it was shown (its presentation time):
//   TIME handed-over TITLE
//   TIME shown TITLE
// TIME the wall clock in nanoseconds since the epoch, TITLE the window's. A file that
// cannot be written, or a presentation clock that cannot be read, is said once on stderr,
// and the program goes on without those lines.
#pragma once

#include <ctime>
#include <string>

namespace qv {

// True when frames are recorded (QV_FRAME_LOG names a file that could be opened).
bool frameLogOn();
void noteFrameHandedOver(const std::string& title);
// The frame was shown at `when` on the clock `clock` (the compositor's presentation clock).
void noteFrameShown(const std::string& title, clockid_t clock, const timespec& when);

}  // namespace qv
