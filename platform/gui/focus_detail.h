// What the rest of the window layer tells the focus: keys that reached a dialog, mouse
// presses, the window system's focus reports and windows that go.
// Internal header, included only from: platform/gui/
#pragma once

#include "platform/gui/window.h"
#include "platform/runtime/value.h"

namespace qv::gui_detail {

// A key event (kKeyboard or kKeyUp) that reached a dialog: Tab and the arrows move the
// focus, Space and Enter press the focused control and release it when they come up.
void dialogKey(Window& top, int nEvent, const Value& mp1, const Value& mp2);
// The left button went down in `top`: the focus ring goes.
void mousePressedIn(Window& top);
// `w` is being destroyed: the keyboard focus it (or a descendant) held passes on.
void keyFocusGone(Window& w);
// The window system gave the input focus to the top-level window `top`.
void inputFocusGained(const WindowPtr& top);
// `w` is being destroyed: when it holds the input focus, nobody does any more.
void inputFocusGone(const Window& w);

}  // namespace qv::gui_detail
