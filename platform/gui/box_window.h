// The box window: a top-level window that lays out a box's text, icon and buttons, paints
// them, and answers the mouse and the keyboard. The box model (boxes.cpp) makes one per box
// and runs it. Internal to platform/gui.
// Internal header, included only from: platform/gui/
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gui/window.h"

namespace qv::box_detail {

struct Button {
  std::string label;
  int result = 0;
};

struct BoxSpec {
  std::string kind;
  std::string title;
  std::string text;
  std::vector<Button> buttons;
  int defaultIndex = 0;
  // The answer for Escape and the close button; none where the set has no way out.
  std::optional<int> escapeResult;
  int icon = 0;
  WindowPtr owner;
  double style = 0;
};

// ";" and carriage returns (with or without a line feed) and line feeds break lines.
std::vector<std::string> splitLines(const std::string& text);

class BoxWindow : public Window {
  QV_CLASS(BoxWindow, Window)
 public:
  BoxSpec request;
  std::vector<std::string> lines;
  int focus = 0;
  int pressed = -1;
  bool done = false;
  int result = 0;

  // Measures the contents and opens the native window, centred on `centre` (y up), in
  // front of `owner` (a top-level window, or null) and modal to it. False when the window
  // could not be opened and the error callback took the default.
  bool open(Point centre, Size screen, Window* owner);
  AccessInfo accessInfo() const override { return {AccessRole::Alert, request.title}; }

  void Paint() override;

  // Button i's rectangle in device pixels.
  DeviceRect buttonRect(int i) const;

  int buttonAt(int col, int row) const;

  void finish(int code);

  void handleEvent(int nEvent, const Value& mp1, const Value& mp2,
                   CallSite where = CallSite()) override;

 private:
  void paintIcon(cairo_t* cr, int x, int y);

  void paintButton(cairo_t* cr, int i);

  int buttonW_ = 0;  // measured by open
  int textH_ = 0;
  int bodyH_ = 0;
};

}  // namespace qv::box_detail
