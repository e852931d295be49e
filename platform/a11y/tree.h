// The program's windows as ATK objects, the accessibility toolkit of the Linux desktop:
// the application, each top-level window (a dialog is a frame, a message box an alert),
// and under them the windows' own roles, names, states, extents and the action "click".
// The AT-SPI bridge (bridge.h) carries them to screen readers over D-Bus.
// Internal header, included only from: platform/a11y/ tests/a11y/
#pragma once

#include <atk/atk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/access.h"
#include "platform/gui/window.h"

namespace qv::a11y {

class Tree {
 public:
  // `appName`: the application's name as assistive technologies show it.
  explicit Tree(std::string appName);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::string& appName() const { return appName_; }
  // The application object (borrowed: the tree keeps it).
  AtkObject* root() { return root_; }
  // The object of a window, made on first use (borrowed).
  AtkObject* of(Window& w);
  // The objects of a message box's text and of its buttons (borrowed).
  AtkObject* boxPart(Window& box, int index);  // -1 the text, 0.. the buttons

  // The window layer's reports (install with setAccessObserver): events to listeners.
  void changed(Window& w, AccessChange what);

 private:
  std::string appName_;
  AtkObject* root_ = nullptr;
  // Keyed by address; an entry whose window is gone (or another window at that address)
  // is made afresh.
  std::map<Window*, AtkObject*> objects_;
  std::map<std::pair<Window*, int>, AtkObject*> parts_;
  AtkObject* focused_ = nullptr;  // a strong reference
  void prune();
};

}  // namespace qv::a11y
