// Modal message boxes drawn by the platform: real top-level windows with the text (";" and
// carriage returns break lines), an icon, the buttons and the keyboard (Enter the default
// button, Escape the cancel button where there is one, Space presses the focused button
// and answers when let go, Tab and the arrows move between buttons). A box runs a nested event
// loop: other windows keep repainting and get no input. In headless runs a responder answers each
// box; the boxes shown are recorded.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/gui/keys.h"  // the keys a box answers
#include "platform/runtime/value.h"

namespace qv {

// Button sets and result codes.
namespace box {
inline constexpr int kOk = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;

inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultAbort = 3;
inline constexpr int kResultRetry = 4;
inline constexpr int kResultIgnore = 5;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

inline constexpr int kIconStop = 16;
inline constexpr int kIconQuestion = 32;
inline constexpr int kIconExclamation = 48;
inline constexpr int kIconInformation = 64;

// A responder's answer meaning "no answer yet": the box stays up, its loop dispatches
// whatever input the responder injected into the box window, then asks again.
inline constexpr int kKeepOpen = -1;
}  // namespace box

// One box as it was shown.
struct BoxRecord {
  std::string kind;  // "MSGBOX", "ALERT" or "CONFIRMBOX"
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // labels, in order
  std::vector<int> results;          // the buttons' result codes, in the same order
  int result = 0;                    // the code returned
  double style = 0;                  // CONFIRMBOX: the style number given (icon and flags)
};

// Answers a box in headless runs: returns the result code, or 0 for the default button.
using BoxResponder = std::function<int(const BoxRecord&)>;
void setBoxResponder(BoxResponder responder);  // empty: every box takes its default
// The boxes shown in the current context, oldest first: the newest 1000 (a long run shows
// boxes without end).
const std::deque<BoxRecord>& shownBoxes();
void clearShownBoxes();
// Called after each box with its record (the demo prints "box: ..." lines from it).
void setBoxObserver(std::function<void(const BoxRecord&)> observer);
// MSGBOX's title when none is given. Until set: the program's file name without its
// directory and extension.
void setBoxDefaultTitle(std::string title);
std::string boxDefaultTitle();
// Where a text-mode ALERT writes and reads (default: standard output and input).
void setAlertStreams(std::istream* in, std::ostream* out);
class Window;
// The box window now up (the newest when boxes nest), or null.
std::shared_ptr<Window> currentBoxWindow();
// Button `index` (from 0) of a box window in its device pixels; empty when there is none.
DeviceRect boxButtonRect(const Window& box, int index);
// What a box window shows, for assistive technologies: its text (line breaks as line
// feeds), the labels of its buttons and the button with the keyboard focus. False for
// any other window.
struct BoxContent {
  std::string text;
  std::vector<std::string> buttons;
  int focus = 0;
};
bool boxContent(const Window& w, BoxContent& out);
// Presses button `index` of a box window as a click on it does (queued: down, then up).
void clickBoxButton(const std::shared_ptr<Window>& box, int index);

// MSGBOX(cText [, cTitle]): an OK box; returns 1. The default title is the application's.
Value MSGBOX(const Value& text, const Value& title = {}, CallSite where = CallSite());
// ALERT(cText, aButtons): a box with one button per element; the position (from 1) of the
// chosen one, 0 when the box was left without a choice. In a text-mode application it
// shows on the terminal and reads the choice from standard input (0 at end of input).
Value ALERT(const Value& text, const Value& buttons = {}, CallSite where = CallSite());
// CONFIRMBOX(oOwner, cText, cTitle, nButtons, nStyle): result code of the button pressed.
Value CONFIRMBOX(const Value& owner, const Value& text, const Value& title, const Value& buttons,
                 const Value& style, CallSite where = CallSite());

}  // namespace qv
