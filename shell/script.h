// Scripted headless runs. A script has one command a line; "#" starts a comment:
//   move X Y       the pointer moves to X Y
//   down / up      the left button goes down / up where the pointer is
//   click X Y      move, down, up
//   focusout       the dialog loses the input focus
//   answer CODE    the next box returns CODE (without it a box takes its default button)
//   shot FILE.png  the dialog as it looks once the event queue is idle
//   close          a close request for the dialog
//   capture refuse the window system refuses every mouse capture from here on (a control
//                  then goes on without it); "capture grant" gives it again
// X and Y are pixels of the dialog's client area, origin at its top-left corner, as in a
// screenshot.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

struct ScriptCommand {
  enum class Kind { Move, Down, Up, Click, FocusOut, Answer, Shot, Close, Capture };
  Kind kind = Kind::Close;
  int x = 0, y = 0;
  int code = 0;  // Answer: the result; Capture: 1 grant, 0 refuse
  std::string file;
  int line = 0;  // where it stands in the script, from 1
};

struct ScriptParse {
  std::vector<ScriptCommand> commands;
  int errorLine = 0;  // 0: the whole script was read
  std::string error;
};
ScriptParse parseScript(const std::string& text);

// The most a script may hold: far more than any hand-written or generated run needs, and
// little enough that a wrong file (a device, a disk image) is refused before it costs
// memory.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

// Reads a script: `path` names a regular file, or is "-" for standard input. False, with
// the reason in `why`, for anything else (a folder, a device, a FIFO), for a file that
// cannot be read, and for more than `limit` bytes.
bool readScript(const std::string& path, std::string& text, std::string& why,
                std::size_t limit = kMaxScriptBytes);

// `text` as it may be echoed on a terminal: control characters (C0, DEL and the C1 range
// as UTF-8) are shown as \xHH, and so is a backslash, so that what is shown reads back
// unambiguously.
std::string shownText(const std::string& text);

// The built-in tour of a run without a display: start, hover on an active caption, a press,
// three colour steps and a message box, with a screenshot after each step in `dir` (a
// relative folder keeps the paths short however deep the working folder lies).
std::vector<ScriptCommand> builtInTour(const std::string& dir);

}  // namespace qv
