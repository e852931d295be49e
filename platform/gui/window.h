// The window tree. Only top-level windows (dialogs, message boxes) are native windows;
// the drawing area and every control are regions of their top-level window's back buffer,
// stacked in creation order (a later sibling lies above an earlier one).
//
// Coordinates: {x, y} in pixels, y growing upwards from a window's lower-left corner;
// a child's position is relative to its parent's lower-left corner.
//
// Construction is two-phase: New<T>(args...) makes the object and runs Init with the
// arguments; the caller may then set members and calls Create(), which makes the window.
// Windows must be owned by shared pointers (New<T> does that): the queue and the tree
// refer to them weakly. A parent holds its children; a child's link back is weak.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/device.h"
#include "platform/draw/geometry.h"
#include "platform/draw/presspace.h"
#include "platform/runtime/value.h"

namespace qv {

class Window;
class QvpDialog;
struct WindowNode;
using WindowPtr = std::shared_ptr<Window>;

// Event codes of the platform's queue.
namespace event {
inline constexpr int kNone = 0;
inline constexpr int kMotion = 0x200001;     // mp1 {x, y} in the target's coordinates
inline constexpr int kLbDown = 0x200002;     // mp1 {x, y}
inline constexpr int kLbUp = 0x200003;       // mp1 {x, y}
inline constexpr int kPaint = 0x200010;      // the target is to be repainted
inline constexpr int kKillFocus = 0x200020;  // a top-level window lost the input focus
inline constexpr int kSetFocus = 0x200021;   // a top-level window got the input focus
inline constexpr int kKeyboard = 0x200030;   // mp1 key code (keys.h)
inline constexpr int kKeyUp = 0x200031;      // mp1 key code: the key was let go
inline constexpr int kClose = 1048632;       // a request to close a top-level window
}  // namespace event

// What the keyboard and assistive technologies (screen readers) know of a window: its
// role, its name, whether the keyboard focus can rest on it and whether it is held down.
enum class AccessRole { None, Frame, Panel, Label, PushButton, Alert };
struct AccessInfo {
  AccessRole role = AccessRole::None;
  std::string name;
  bool focusable = false;  // Tab stops on it; Space and Enter click it
  bool pressed = false;
};

// The arguments of the static control's Init and Create, in the platform's order.
struct WindowArgs {
  WindowPtr parent;
  WindowPtr owner;
  Value pos;      // {x, y} or NIL
  Value size;     // {w, h}, NIL or an empty array
  Value pp;       // presentation parameters
  Value visible;  // logical or NIL (visible)
};

class Window : public Object, public PresSpaceSource {
  QV_CLASS(Window, Object)
 public:
  Window();
  ~Window() override;

  // Init stores the arguments (and the parent link); Create makes the window from them.
  // Create raises a runtime error for a window without a parent where one is needed.
  virtual void Init(const WindowArgs& args, CallSite where = CallSite());
  virtual void Create(CallSite where = CallSite());
  // Destroys the window and its children; later calls do nothing.
  virtual void Destroy(CallSite where = CallSite());
  bool isCreated(CallSite where = CallSite()) const;
  bool isDestroyed(CallSite where = CallSite()) const;

  // The window's processing of an event: calls Paint, Motion, lbDown, lbUp or the
  // dialog's close and focus handling. Runs the handler inside a protected block, so that
  // a break out of an error in a handler abandons that one event only.
  virtual void handleEvent(int nEvent, const Value& mp1, const Value& mp2,
                           CallSite where = CallSite());

  // Callbacks the window layer calls. The defaults do nothing.
  virtual void Paint() {}
  // A control repainting itself at once (a state change in Motion, lbDown, lbUp...) calls
  // this rather than Paint(). A window without a background (-255) shows its parent
  // through at every paint: the layer first draws afresh what lies behind it in its area
  // (the parent's background and the windows below), then calls Paint(), then draws what
  // lies above it there again, so antialiased drawing never lands on its own earlier
  // pixels. Other windows simply Paint().
  void PaintAtOnce();
  virtual void Motion(const Value& aPos) { (void)aPos; }
  virtual void lbDown(const Value& aPos) { (void)aPos; }
  virtual void lbUp(const Value& aPos) { (void)aPos; }

  // SetColorBG(c) sets the background (a packed RGB colour or a code; -255: none, the
  // parent shows through), queues a repaint and returns the previous one.
  double SetColorBG(CallSite where = CallSite());
  double SetColorBG(double colour, CallSite where = CallSite());
  WindowPtr SetParent(CallSite where = CallSite()) const;  // the parent window (a query)
  std::vector<WindowPtr> ChildList(CallSite where = CallSite()) const;
  Value ChildListValue(CallSite where = CallSite()) const;  // the same as an array of objects
  Size CurrentSize(CallSite where = CallSite()) const;
  Point CurrentPos(CallSite where = CallSite()) const;
  // Resizes; the old area (through the parent) and the new one are queued for repaint,
  // and Paint() is called once before it returns, so a control that resizes itself from
  // its own Paint sees that nested call. Returns true.
  bool SetSize(Size s, CallSite where = CallSite());
  bool SetPos(Point p, CallSite where = CallSite());
  // Marks the whole window for repainting (a queued paint event).
  void InvalidateRect(CallSite where = CallSite());
  // Marks the part {x1, y1, x2, y2} of the window (its own coordinates, x2 and y2 not
  // included) for repainting; anything else marks the whole window. A plain static then
  // repaints its background there and, whole, every child the part touches; a window
  // that draws itself repaints whole.
  void InvalidateRect(const Value& aRect, CallSite where = CallSite());
  // true: mouse events now go to this window, also from outside it. false releases
  // (harmless when not held). Answers false when the capture cannot be had.
  bool CaptureMouse(bool capture, CallSite where = CallSite());
  bool hasCapture(CallSite where = CallSite()) const;
  DevicePtr WinDevice(CallSite where = CallSite());
  QvpPresSpacePtr presSpace() override;  // the window's own presentation space
  WindowPtr owner() const;
  bool isVisible() const;
  void Show(CallSite where = CallSite());
  void Hide(CallSite where = CallSite());

  // The kind of static control a program may record (GraphicButton sets 5). The window
  // layer does not read it.
  double Type = 0;

  // The window as the keyboard and assistive technologies see it (platform/gui/access.h).
  // The default: nothing to say.
  virtual AccessInfo accessInfo() const { return {}; }

 protected:
  // Called after SetSize changed the size of a created window.
  virtual void resized() {}

  WindowArgs args_;

 private:
  // Where the window lies, what it shows and how it repaints: the window layer's own
  // record, out of the programs' view (platform/gui/window_node.h).
  friend struct WindowNode;
  std::unique_ptr<WindowNode> node_;
};

// A static control: the drawing area and the custom controls derive from it.
class QvpStatic : public Window {
  QV_CLASS(QvpStatic, Window)
};

// The client area of a dialog, parent of the gallery's controls. Its default background
// is the platform's light grey.
class QvpDrawingArea : public QvpStatic {
  QV_CLASS(QvpDrawingArea, QvpStatic)
 public:
  AccessInfo accessInfo() const override { return {AccessRole::Panel, ""}; }
};

// A top-level window with a title bar; closing it with the system menu queues kClose.
// Create opens the native window hidden (unless the visible argument is true): callers
// fill it and then call Show(). Its position is the screen position of its lower-left
// corner, y up from the screen's lower-left corner.
class QvpDialog : public Window {
  QV_CLASS(QvpDialog, Window)
 public:
  QvpDialog();
  void Create(CallSite where = CallSite()) override;
  void Destroy(CallSite where = CallSite()) override;
  void handleEvent(int nEvent, const Value& mp1, const Value& mp2,
                   CallSite where = CallSite()) override;
  std::shared_ptr<QvpDrawingArea> DrawingArea(CallSite where = CallSite()) const;
  AccessInfo accessInfo() const override { return {AccessRole::Frame, title}; }
  // The dialog's close processing: NIL or a callback called with (NIL, NIL, the dialog)
  // when a close request reaches the dialog. The dialog is not destroyed by it.
  Value close;

  std::string title;
  // Read by Create: true gives the window a system menu with a close command (the title
  // bar's close button, Alt+F4); false offers the user no way to close it.
  bool Sysmenu = true;
  // NIL or a callback called with (NIL, NIL, the dialog) when the dialog loses the focus.
  Value killInputFocus;
  // A native (top-level) window's back buffer, null before Create.
  cairo_surface_t* backBuffer() const;

 protected:
  void resized() override;

 private:
  std::shared_ptr<QvpDrawingArea> drawingArea_;
};

// Makes an object and runs Init, as the platform's `new` on a class object does.
template <class T>
std::shared_ptr<T> New(const WindowPtr& parent = nullptr, const WindowPtr& owner = nullptr,
                       const Value& pos = {}, const Value& size = {}, const Value& pp = {},
                       const Value& visible = {}, CallSite where = CallSite()) {
  calledFrom(where, __func__);
  auto w = std::make_shared<T>();
  w->Init(WindowArgs{parent, owner, pos, size, pp, visible});
  return w;
}

}  // namespace qv
