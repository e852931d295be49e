// The window tree's API: the methods of Window and its kinds, which drive the modules of
// the window layer listed before theirs in state.h.
#include "platform/gui/window.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/colours.h"
#include "platform/gui/access.h"
#include "platform/gui/context.h"
#include "platform/gui/focus_detail.h"
#include "platform/gui/queue.h"
#include "platform/gui/repaint_detail.h"
#include "platform/gui/routing.h"
#include "platform/gui/state.h"
#include "platform/gui/toplevel_detail.h"
#include "platform/gui/window_device.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/error.h"

namespace qv {

using gui_detail::sharedOf;

namespace {

// Geometry is kept within what whole-pixel arithmetic can add up without overflow; a
// NaN counts as 0. A window larger than any screen is still accepted, only bounded.
constexpr double kMaxCoordinate = 1 << 20;
constexpr double kMaxExtent = 1 << 15;
double bounded(double v, double lo, double hi) { return std::isnan(v) ? 0 : std::clamp(v, lo, hi); }
Point boundedPos(Point p) {
  return Point{bounded(p.x, -kMaxCoordinate, kMaxCoordinate),
               bounded(p.y, -kMaxCoordinate, kMaxCoordinate)};
}
Size boundedSize(Size s) { return Size{bounded(s.w, 0, kMaxExtent), bounded(s.h, 0, kMaxExtent)}; }

}  // namespace

Window::Window() : node_(std::make_unique<WindowNode>(*this)) {
  node_->background = gui_detail::kLightGrey;
}

Window::~Window() {
  if (node_->device) node_->device->detach();
  // The layer holds windows weakly: nothing to forget here. The back buffer is the
  // window's own.
  if (node_->surface) cairo_surface_destroy(node_->surface);
}

void Window::Init(const WindowArgs& args, CallSite where) {
  calledFrom(where, __func__);
  args_ = args;
  node_->parent = args.parent;
  node_->owner = args.owner ? args.owner : args.parent;
  if (auto p = toPoint(args.pos)) node_->pos = boundedPos(*p);
  if (auto s = toSize(args.size)) node_->size = boundedSize(*s);
  node_->visible = !(args.visible.isLogical() && !args.visible.logical());
  gui_detail::geometryChanged();
}

void Window::Create(CallSite where) {
  calledFrom(where, __func__);
  if (node_->created || node_->destroyed) return;
  // A subclass may have replaced the arguments before calling here.
  if (args_.parent) node_->parent = args_.parent;
  if (args_.owner) node_->owner = args_.owner;
  if (auto p = toPoint(args_.pos)) node_->pos = boundedPos(*p);
  if (auto s = toSize(args_.size)) node_->size = boundedSize(*s);
  gui_detail::geometryChanged();

  ErrorSpec noParent;
  noParent.genCode = gen::kGui;
  noParent.subSystem = "GUI";
  noParent.subCode = 1;
  noParent.description = "A " + className() + " window needs a parent window";
  noParent.operation = "Create";
  noParent.canRetry = true;
  guardedOperation([&] { return node_->parent.lock() != nullptr || args_.parent != nullptr; },
                   noParent);
  if (args_.parent) node_->parent = args_.parent;
  WindowPtr parent = node_->parent.lock();
  WindowPtr self = sharedOf(this);
  if (!parent || !self || parent->isDestroyed()) return;

  node_->created = true;
  WindowNode::of(*parent).children.push_back(self);
  gui_detail::geometryChanged();
  // The parent holds its children; the links back are weak so that the tree is no cycle.
  args_.parent.reset();
  args_.owner.reset();
  postPaint(self);
}

void Window::Destroy(CallSite where) {
  calledFrom(where, __func__);
  if (node_->destroyed) return;
  // The capture and the focus go while the window still knows its top-level window, so
  // that a native capture it holds is released there too.
  gui_detail::forgetWindow(this);
  node_->destroyed = true;
  WindowPtr keep = sharedOf(this);

  auto children = node_->children;
  for (auto& c : children) c->Destroy();
  node_->children.clear();

  if (WindowPtr parent = node_->parent.lock()) {
    auto& siblings = WindowNode::of(*parent).children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const WindowPtr& c) { return c.get() == this; }),
                   siblings.end());
    if (node_->created && node_->visible) postPaint(parent);
  }
  gui_detail::geometryChanged();
  if (node_->presSpace) node_->presSpace->Destroy();
  if (node_->topLevel) gui_detail::closeNative(*this);
}

bool Window::isCreated(CallSite where) const {
  calledFrom(where, __func__);
  return node_->created && !node_->destroyed;
}
bool Window::isDestroyed(CallSite where) const {
  calledFrom(where, __func__);
  return node_->destroyed;
}

void Window::handleEvent(int nEvent, const Value& mp1, const Value& mp2, CallSite where) {
  calledFrom(where, __func__);
  (void)mp2;
  WindowPtr keep = sharedOf(this);  // a handler may destroy the window
  protectedBlock([&] {
    switch (nEvent) {
      case event::kMotion:
        Motion(mp1);
        break;
      case event::kLbDown:
        lbDown(mp1);
        break;
      case event::kLbUp:
        lbUp(mp1);
        break;
      case event::kPaint: {
        std::optional<DeviceRect> part;
        if (mp1.isArray() && mp1.length() == 4) {
          auto at = [&](std::size_t i) { return static_cast<int>(mp1.element(i).number()); };
          part = DeviceRect{at(1), at(2), at(3), at(4)};
        }
        gui_detail::repaint(*this, part);
        break;
      }
      default:
        break;
    }
  });
}

double Window::SetColorBG(CallSite where) {
  calledFrom(where, __func__);
  return node_->background;
}

double Window::SetColorBG(double colour, CallSite where) {
  calledFrom(where, __func__);
  double previous = node_->background;
  node_->background = colour;
  gui_detail::geometryChanged();
  if (isCreated()) postPaint(sharedOf(this));
  return previous;
}

WindowPtr Window::SetParent(CallSite where) const {
  calledFrom(where, __func__);
  if (auto p = node_->parent.lock()) return p;
  return args_.parent;
}

std::vector<WindowPtr> Window::ChildList(CallSite where) const {
  calledFrom(where, __func__);
  return node_->children;
}

Value Window::ChildListValue(CallSite where) const {
  calledFrom(where, __func__);
  Array a;
  for (auto& c : node_->children) a.emplace_back(c);
  return Value::array(std::move(a));
}

Size Window::CurrentSize(CallSite where) const {
  calledFrom(where, __func__);
  return node_->size;
}
Point Window::CurrentPos(CallSite where) const {
  calledFrom(where, __func__);
  return node_->pos;
}

// The old area is repainted through the parent's queued repaint, the new one through the
// window's own. Paint() is also called once right away, so that a control resizing itself
// from inside its Paint sees that nested call (and can refuse it).
bool Window::SetSize(Size s, CallSite where) {
  calledFrom(where, __func__);
  s = boundedSize(s);
  if (node_->topLevel) s = Size{std::max(1.0, s.w), std::max(1.0, s.h)};
  if (!isCreated()) {
    node_->size = s;
    gui_detail::geometryChanged();
    return true;
  }
  if (s == node_->size) return true;
  const DeviceRect before = node_->deviceRect();
  node_->size = s;
  gui_detail::geometryChanged();
  WindowPtr self = sharedOf(this);
  // Stale drawing can only lie in the old area (drawing is clipped to the window).
  if (WindowPtr parent = node_->parent.lock())
    postPaintPart(parent, unite(before, node_->deviceRect()));
  if (node_->topLevel) gui_detail::resizeNative(*this);
  resized();
  postPaint(self);
  Paint();
  return true;
}

bool Window::SetPos(Point p, CallSite where) {
  calledFrom(where, __func__);
  p = boundedPos(p);
  if (p == node_->pos) return true;
  const DeviceRect before = node_->deviceRect();
  node_->pos = p;
  gui_detail::geometryChanged();
  if (!isCreated()) return true;
  if (WindowPtr parent = node_->parent.lock())
    postPaintPart(parent, unite(before, node_->deviceRect()));
  postPaint(sharedOf(this));
  return true;
}

void Window::InvalidateRect(CallSite where) {
  calledFrom(where, __func__);
  if (isCreated()) postPaint(sharedOf(this));
}

void Window::InvalidateRect(const Value& aRect, CallSite where) {
  calledFrom(where, __func__);
  if (!isCreated()) return;
  if (!aRect.isArray() || aRect.length() != 4) {
    postPaint(sharedOf(this));
    return;
  }
  double r[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const Value e = aRect.element(i + 1);
    if (!e.isNumber() || !std::isfinite(e.number())) {
      postPaint(sharedOf(this));
      return;
    }
    r[i] = std::clamp(e.number(), -1e6, 1e6);
  }
  // {x1, y1, x2, y2} in the window's coordinates, x2 and y2 excluded, to device pixels.
  const double x1 = std::floor(std::min(r[0], r[2])), x2 = std::ceil(std::max(r[0], r[2]));
  const double y1 = std::floor(std::min(r[1], r[3])), y2 = std::ceil(std::max(r[1], r[3]));
  // Its top-left pixel is (x1, y2 - 1).
  const DevicePixel corner = node_->toDevice(Point{x1, y2 - 1});
  DeviceRect part{corner.col, corner.row, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1)};
  part = intersect(part, node_->deviceRect());
  if (!part.empty()) postPaintPart(sharedOf(this), part);
}

bool Window::CaptureMouse(bool capture, CallSite where) {
  calledFrom(where, __func__);
  Window* top = isCreated() ? node_->top() : nullptr;
  bool live = top && gui_detail::findTopLevel(top);
  if (!capture) {
    if (gui_detail::captureHolder() == this) {
      gui_detail::setCaptureHolder(nullptr);
      if (live) backend().captureMouse(*top, false);
    }
    return false;
  }
  if (!live) return false;
  // Where the backend cannot capture (SDL captures only for the window with the keyboard
  // focus), the window layer holds the capture itself while the pointer is over the
  // window: every event there comes to the holder anyway, and leaving is reported.
  if (!backend().captureMouse(*top, true) &&
      !(backend().reportsLeave() && gui_detail::pointerOver(top)))
    return false;
  gui_detail::setCaptureHolder(this);
  return true;
}

bool Window::hasCapture(CallSite where) const {
  calledFrom(where, __func__);
  return gui_detail::captureHolder() == this;
}

DevicePtr Window::WinDevice(CallSite where) {
  calledFrom(where, __func__);
  if (!node_->device) node_->device = std::make_shared<WindowDevice>(this);
  return node_->device;
}

QvpPresSpacePtr Window::presSpace() {
  if (!node_->presSpace) {
    node_->presSpace = QvpPresSpace::New();
    node_->presSpace->Create(Value(WinDevice()));
  }
  return node_->presSpace;
}

WindowPtr Window::owner() const { return node_->owner.lock(); }

bool Window::isVisible() const { return node_->topLevel ? node_->shown : node_->visible; }

void Window::Show(CallSite where) {
  calledFrom(where, __func__);
  WindowPtr self = sharedOf(this);
  if (node_->topLevel) {
    if (!isCreated()) return;
    node_->shown = true;
    backend().showWindow(*this, true);
    accessChanged(*this, AccessChange::Shown);
    postPaint(self);
    return;
  }
  if (node_->visible) return;
  node_->visible = true;
  if (isCreated()) postPaint(self);
}

void Window::Hide(CallSite where) {
  calledFrom(where, __func__);
  if (node_->topLevel) {
    if (!isCreated()) return;
    node_->shown = false;
    backend().showWindow(*this, false);
    accessChanged(*this, AccessChange::Shown);
    return;
  }
  if (!node_->visible) return;
  node_->visible = false;
  if (!isCreated()) return;
  if (WindowPtr parent = node_->parent.lock()) postPaint(parent);
}

// ---- QvpDialog ------------------------------------------------------------------------

QvpDialog::QvpDialog() = default;

void QvpDialog::Create(CallSite where) {
  calledFrom(where, __func__);
  WindowNode& node = WindowNode::of(*this);
  if (node.created || node.destroyed) return;
  Point pos = node.pos;
  Size size = node.size;
  if (auto p = toPoint(args_.pos)) pos = boundedPos(*p);
  if (auto s = toSize(args_.size)) size = boundedSize(*s);
  if (size.w < 1 || size.h < 1) size = Size{640, 480};
  WindowPtr self = std::static_pointer_cast<Window>(weak_from_this().lock());
  if (!self) return;  // a top-level window must be owned by a shared pointer (New<T>)

  // A dialog is a native window; the parent and owner arguments only say where it belongs.
  args_.parent.reset();
  args_.owner.reset();
  if (gui_detail::makeTopLevel(*this, title, pos, size, false))
    backend().setCloseCommand(*this, Sysmenu);

  const Size made = node.size;
  drawingArea_ =
      New<QvpDrawingArea>(self, self, Value::array({0, 0}), Value::array({made.w, made.h}));
  drawingArea_->Create();
  postPaint(self);
  // Dialogs start hidden unless asked to be visible: the caller builds the contents, then
  // calls Show().
  if (args_.visible.isLogical() && args_.visible.logical()) Show();
}

void QvpDialog::Destroy(CallSite where) {
  calledFrom(where, __func__);
  Window::Destroy();
  drawingArea_.reset();
}

void QvpDialog::handleEvent(int nEvent, const Value& mp1, const Value& mp2, CallSite where) {
  calledFrom(where, __func__);
  if (nEvent == event::kKeyboard || nEvent == event::kKeyUp) {
    gui_detail::dialogKey(*this, nEvent, mp1, mp2);
    return;
  }
  if (nEvent != event::kClose && nEvent != event::kKillFocus) {
    Window::handleEvent(nEvent, mp1, mp2);
    return;
  }
  auto self = std::static_pointer_cast<QvpDialog>(weak_from_this().lock());
  protectedBlock([&] {
    const Value& cb = nEvent == event::kClose ? close : killInputFocus;
    if (!cb.isCallback()) return;
    std::vector<Value> args{Value(), Value(), Value(self)};
    cb.call(args);
  });
}

std::shared_ptr<QvpDrawingArea> QvpDialog::DrawingArea(CallSite where) const {
  calledFrom(where, __func__);
  return drawingArea_;
}

cairo_surface_t* QvpDialog::backBuffer() const { return WindowNode::of(*this).surface; }

void QvpDialog::resized() {
  if (drawingArea_) drawingArea_->SetSize(WindowNode::of(*this).size);
}

}  // namespace qv
