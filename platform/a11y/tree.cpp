/*
 * Presents the program's windows as ATK objects: a GObject type holding a Target, with a subtype
 * that adds the "click" action and one that marks top-level windows. Tree makes objects on first
 * use through make and caches them by window address or by (box, index), keeping one strong
 * reference to each. The ATK callbacks hold no copy of the window's state: on each call they read
 * children, role, states and extents from the live window through a weak pointer, so a window that
 * is gone reads as defunct. Tree::changed turns the window layer's reports into ATK signals and
 * then drops objects whose windows are destroyed.
 */
#include "platform/a11y/tree.h"

#include <algorithm>

#include "platform/draw/snap.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/focus.h"
#include "platform/gui/inspect.h"

namespace qv::a11y {

namespace {

// What an object stands for.
struct Target {
  // Application is the single root; BoxText and BoxButton are parts of a message box that have no
  // window of their own, so they borrow the box's window and differ by index.
  enum class Kind { Application, Window, BoxText, BoxButton };
  Kind kind = Kind::Window;
  Tree* tree = nullptr;
  // Weak, so an ATK object held by a client never keeps a window alive; windowOf treats an expired
  // pointer as a window that is gone.
  std::weak_ptr<Window> window;  // the window, or the box the part belongs to
  int index = -1;                // the box button
  // ATK does not free the string getName returns, so it must outlive the call; each getName
  // overwrites it, which invalidates the pointer handed out before.
  std::string name;              // the last name handed out (ATK borrows it)
};

}  // namespace
}  // namespace qv::a11y

// ---- the GObject types: an object, and a push button with its action -------------------

extern "C" {
// The AtkObject must come first: targetOf and finalize cast an AtkObject* straight to this struct.
// The target is owned by the object and deleted in its finalize.
typedef struct {
  AtkObject parent;
  qv::a11y::Target* target;
} QvAccessible;
typedef struct {
  AtkObjectClass parent_class;
} QvAccessibleClass;
typedef struct {
  QvAccessible parent;
} QvButtonAccessible;
typedef struct {
  QvAccessible parent;
} QvWindowAccessible;
typedef struct {
  QvAccessibleClass parent_class;
} QvWindowAccessibleClass;
typedef struct {
  QvAccessibleClass parent_class;
} QvButtonAccessibleClass;
}

static void qv_accessible_component_init(AtkComponentIface* iface);
static void qv_button_accessible_action_init(AtkActionIface* iface);

// Every object implements AtkComponent; only the button subtype adds AtkAction, and the window
// subtype implements AtkWindow with no methods, as a marker of the type.
G_DEFINE_TYPE_WITH_CODE(QvAccessible, qv_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, qv_accessible_component_init))
G_DEFINE_TYPE_WITH_CODE(QvButtonAccessible, qv_button_accessible, qv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, qv_button_accessible_action_init))
// A top-level window: its activation and closing are window events for screen readers.
G_DEFINE_TYPE_WITH_CODE(QvWindowAccessible, qv_window_accessible, qv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, nullptr))

namespace qv::a11y {
namespace {

// The object must have been made by make, which sets the target before atk_object_initialize, so
// no callback sees it null.
Target& targetOf(AtkObject* o) { return *reinterpret_cast<QvAccessible*>(o)->target; }

// Null both when the window has expired and when it exists but is not created, so callers handle
// the two alike.
WindowPtr windowOf(AtkObject* o) {
  WindowPtr w = targetOf(o).window.lock();
  return w && w->isCreated() ? w : nullptr;
}

// The children an object shows, as (window, part) pairs.
struct Child {
  WindowPtr window;
  int part = -2;  // -2 the window itself; -1 a box's text; 0.. a box's button
};

// Rebuilt on each call, never cached. A window with box content lists its text and then its
// buttons instead of its child windows: a box with two buttons gives {w,-1}, {w,0}, {w,1}. Box
// parts list nothing.
std::vector<Child> childrenOf(AtkObject* o) {
  std::vector<Child> out;
  Target& t = targetOf(o);
  if (t.kind == Target::Kind::Application) {
    for (auto& top : topLevelWindows())
      if (accessShowing(*top)) out.push_back({top});
    return out;
  }
  if (t.kind != Target::Kind::Window) return out;
  WindowPtr w = windowOf(o);
  if (!w) return out;
  BoxContent box;
  if (boxContent(*w, box)) {
    out.push_back({w, -1});
    for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) out.push_back({w, i});
    return out;
  }
  for (auto& c : w->ChildList())
    if (accessShowing(*c)) out.push_back({c});
  return out;
}

// May return null when the window is not owned by a shared_ptr, since the Tree cannot then make a
// weak pointer to it.
AtkObject* objectOf(Tree& tree, const Child& c) {
  return c.part == -2 ? tree.of(*c.window) : tree.boxPart(*c.window, c.part);
}

AtkRole roleOf(AccessRole r) {
  switch (r) {
    case AccessRole::Frame:
      return ATK_ROLE_FRAME;
    case AccessRole::Panel:
      return ATK_ROLE_PANEL;
    case AccessRole::Label:
      return ATK_ROLE_LABEL;
    case AccessRole::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessRole::Alert:
      return ATK_ROLE_ALERT;
    case AccessRole::None:
      break;
  }
  // None, and any value the switch does not name, become ATK_ROLE_UNKNOWN.
  return ATK_ROLE_UNKNOWN;
}

// ---- AtkObject --------------------------------------------------------------------------

const gchar* getName(AtkObject* o) {
  Target& t = targetOf(o);
  if (o->name) return o->name;  // a name set from outside stands
  // When the window is gone, or a button's index is past the box's current list, t.name is left as
  // it was and the last name is handed out again.
  switch (t.kind) {
    case Target::Kind::Application:
      t.name = t.tree->appName();
      break;
    case Target::Kind::Window:
      if (WindowPtr w = windowOf(o)) t.name = w->accessInfo().name;
      break;
    case Target::Kind::BoxText:
    case Target::Kind::BoxButton: {
      BoxContent box;
      WindowPtr w = windowOf(o);
      if (w && boxContent(*w, box)) {
        if (t.kind == Target::Kind::BoxText)
          t.name = box.text;
        else if (t.index < static_cast<int>(box.buttons.size()))
          t.name = box.buttons[t.index];
      }
      break;
    }
  }
  return t.name.c_str();
}

// Only the Window kind asks the window; the other kinds have fixed roles.
AtkRole getRole(AtkObject* o) {
  Target& t = targetOf(o);
  switch (t.kind) {
    case Target::Kind::Application:
      return ATK_ROLE_APPLICATION;
    case Target::Kind::BoxText:
      return ATK_ROLE_LABEL;
    case Target::Kind::BoxButton:
      return ATK_ROLE_PUSH_BUTTON;
    case Target::Kind::Window:
      break;
  }
  WindowPtr w = windowOf(o);
  return w ? roleOf(w->accessInfo().role) : ATK_ROLE_UNKNOWN;
}

// Builds the whole child list to count it, so the cost grows with the number of children on every
// call.
gint getNChildren(AtkObject* o) { return static_cast<gint>(childrenOf(o).size()); }

// ATK's ref_child returns a new reference, so the cached object gets one more ref; the Tree's own
// reference stays.
AtkObject* refChild(AtkObject* o, gint i) {
  auto children = childrenOf(o);
  if (i < 0 || i >= static_cast<gint>(children.size())) return nullptr;
  AtkObject* c = objectOf(*targetOf(o).tree, children[i]);
  return c ? ATK_OBJECT(g_object_ref(c)) : nullptr;
}

// Box parts hang under their box's window object. A window whose SetParent() is null, or which is
// its own top level, hangs under the application root.
AtkObject* getParent(AtkObject* o) {
  Target& t = targetOf(o);
  if (t.kind == Target::Kind::Application) return nullptr;
  WindowPtr w = windowOf(o);
  if (!w) return nullptr;
  if (t.kind != Target::Kind::Window) return t.tree->of(*w);
  WindowPtr parent = w->SetParent();
  if (!parent || topLevelOf(*w) == w.get()) return t.tree->root();
  return t.tree->of(*parent);
}

// Found by pointer identity among the parent's current children: -1 for the root, and for an
// object its parent no longer lists, such as a window that is not showing.
gint getIndexInParent(AtkObject* o) {
  AtkObject* parent = getParent(o);
  if (!parent) return -1;
  auto children = childrenOf(parent);
  Tree& tree = *targetOf(o).tree;
  for (std::size_t i = 0; i < children.size(); ++i)
    if (objectOf(tree, children[i]) == o) return static_cast<gint>(i);
  return -1;
}

// A fresh set on each call, owned by the caller. The application's set is empty; a gone window has
// only DEFUNCT.
AtkStateSet* refStateSet(AtkObject* o) {
  AtkStateSet* set = atk_state_set_new();
  Target& t = targetOf(o);
  if (t.kind == Target::Kind::Application) return set;
  WindowPtr w = windowOf(o);
  if (!w) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_ENABLED);
  atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  if (accessShowing(*w)) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  // A box button is always focusable, and focused when the box's focus index equals its own.
  if (t.kind == Target::Kind::BoxButton) {
    BoxContent box;
    atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (boxContent(*w, box) && box.focus == t.index)
      atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    return set;
  }
  if (t.kind == Target::Kind::BoxText) return set;
  const AccessInfo info = w->accessInfo();
  // A frame or alert is ACTIVE when it has window focus; an alert is also ACTIVE when it is the
  // current box window without focus. Every alert is MODAL.
  if (info.role == AccessRole::Frame || info.role == AccessRole::Alert) {
    if (focusedWindow().get() == w.get() ||
        (info.role == AccessRole::Alert && currentBoxWindow() == w))
      atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    if (info.role == AccessRole::Alert) atk_state_set_add_state(set, ATK_STATE_MODAL);
  }
  if (info.focusable) {
    atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    Window* top = topLevelOf(*w);
    if (top && keyboardFocus(*top) == w) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  }
  if (info.pressed) atk_state_set_add_state(set, ATK_STATE_PRESSED);
  return set;
}

// ---- AtkComponent -----------------------------------------------------------------------

// The object's rectangle in its top-level window's logical pixels (y down).
bool logicalRect(AtkObject* o, Window*& top, DeviceRect& r) {
  Target& t = targetOf(o);
  WindowPtr w = windowOf(o);
  if (t.kind == Target::Kind::Application || !w) return false;
  top = topLevelOf(*w);
  if (!top) return false;
  if (t.kind == Target::Kind::BoxButton) {
    r = boxButtonRect(*w, t.index);
  } else if (t.kind == Target::Kind::BoxText) {
    // Everything above the row of buttons.
    const DeviceRect whole = accessRect(*w);
    const DeviceRect button = boxButtonRect(*w, 0);
    r = DeviceRect{0, 0, whole.w, button.empty() ? whole.h : button.y};
  } else {
    r = accessRect(*w);
  }
  return true;
}

// Every output is zero when logicalRect fails, and any output pointer may be null. For
// ATK_XY_PARENT the parent's origin is subtracted only when the parent lies in the same top-level
// window: a child at 40,30 under a parent at 10,10 gives 30,20, while a top-level window under the
// application keeps window-relative values.
void getExtents(AtkComponent* c, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  AtkObject* o = ATK_OBJECT(c);
  gint ox = 0, oy = 0, ow = 0, oh = 0;
  Window* top = nullptr;
  DeviceRect r;
  if (logicalRect(o, top, r)) {
    // Screen pixels: the device pixels of the logical ones at the window's scale.
    const double scale = scaleOf(*top);
    const DeviceRect px = devicePixelsOf(r, scale);
    ox = px.x;
    oy = px.y;
    ow = px.w;
    oh = px.h;
    if (coords == ATK_XY_SCREEN) {
      int sx = 0, sy = 0;
      backend().screenOrigin(*top, sx, sy);
      ox += sx;
      oy += sy;
    } else if (coords == ATK_XY_PARENT) {
      AtkObject* parent = getParent(o);
      Window* ptop = nullptr;
      DeviceRect pr;
      if (parent && logicalRect(parent, ptop, pr) && ptop == top) {
        const DeviceRect ppx = devicePixelsOf(pr, scale);
        ox -= ppx.x;
        oy -= ppx.y;
      }
    }
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (width) *width = ow;
  if (height) *height = oh;
}

// Only the object of a top-level window is on the window layer; box parts and child windows are
// widgets.
AtkLayer getLayer(AtkComponent* c) {
  Target& t = targetOf(ATK_OBJECT(c));
  WindowPtr w = windowOf(ATK_OBJECT(c));
  if (t.kind == Target::Kind::Window && w && topLevelOf(*w) == w.get()) return ATK_LAYER_WINDOW;
  return ATK_LAYER_WIDGET;
}

// Only Window objects whose window is marked focusable accept focus, so box buttons refuse. The
// focus is set within the window's top level.
gboolean grabFocus(AtkComponent* c) {
  Target& t = targetOf(ATK_OBJECT(c));
  WindowPtr w = windowOf(ATK_OBJECT(c));
  if (t.kind != Target::Kind::Window || !w || !w->accessInfo().focusable) return FALSE;
  Window* top = topLevelOf(*w);
  if (!top) return FALSE;
  setKeyboardFocus(*top, w);
  return TRUE;
}

// ---- AtkAction --------------------------------------------------------------------------

gint getNActions(AtkAction*) { return 1; }
// Only action index 0 exists; any other index gets null.
const gchar* actionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* actionDescription(AtkAction*, gint i) {
  return i == 0 ? "Clicks the button" : nullptr;
}

// The click goes through the event queue, as a mouse click does: it runs after the
// accessibility client has its answer, so a box the click opens blocks nobody's call.
gboolean doAction(AtkAction* a, gint i) {
  // Only the button subtype has this action, so o is either a box button, clicked by its index, or
  // a push-button window.
  if (i != 0) return FALSE;
  AtkObject* o = ATK_OBJECT(a);
  Target& t = targetOf(o);
  WindowPtr w = windowOf(o);
  if (!w) return FALSE;
  if (t.kind == Target::Kind::BoxButton)
    clickBoxButton(w, t.index);
  else
    clickWindow(w);
  return TRUE;
}

// Picks the GObject type, which decides the interfaces; Target::Kind decides the behaviour of the
// callbacks.
enum class Kind { Plain, Button, Window };

// Returns an object with one reference, which the caller owns. The target is attached before
// atk_object_initialize so that callbacks run during initialization find it.
AtkObject* make(Tree* tree, Target::Kind kind, const WindowPtr& w, int index, Kind type_) {
  GType type = type_ == Kind::Button   ? qv_button_accessible_get_type()
               : type_ == Kind::Window ? qv_window_accessible_get_type()
                                       : qv_accessible_get_type();
  auto* o = ATK_OBJECT(g_object_new(type, nullptr));
  auto* t = new Target;
  t->kind = kind;
  t->tree = tree;
  t->window = w;
  t->index = index;
  reinterpret_cast<QvAccessible*>(o)->target = t;
  atk_object_initialize(o, nullptr);
  return o;
}

}  // namespace
}  // namespace qv::a11y

// Runs when the last reference drops, so the Target lives exactly as long as its object.
static void qv_accessible_finalize(GObject* o) {
  delete reinterpret_cast<QvAccessible*>(o)->target;
  G_OBJECT_CLASS(qv_accessible_parent_class)->finalize(o);
}

static void qv_accessible_init(QvAccessible* self) { self->target = nullptr; }

static void qv_accessible_class_init(QvAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = qv_accessible_finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = qv::a11y::getName;
  atk->get_role = qv::a11y::getRole;
  atk->get_n_children = qv::a11y::getNChildren;
  atk->ref_child = qv::a11y::refChild;
  atk->get_parent = qv::a11y::getParent;
  atk->get_index_in_parent = qv::a11y::getIndexInParent;
  atk->ref_state_set = qv::a11y::refStateSet;
}

static void qv_accessible_component_init(AtkComponentIface* iface) {
  iface->get_extents = qv::a11y::getExtents;
  iface->get_layer = qv::a11y::getLayer;
  iface->grab_focus = qv::a11y::grabFocus;
}

static void qv_button_accessible_init(QvButtonAccessible*) {}
static void qv_button_accessible_class_init(QvButtonAccessibleClass*) {}
static void qv_window_accessible_init(QvWindowAccessible*) {}
static void qv_window_accessible_class_init(QvWindowAccessibleClass*) {}

static void qv_button_accessible_action_init(AtkActionIface* iface) {
  iface->get_n_actions = qv::a11y::getNActions;
  iface->get_name = qv::a11y::actionName;
  iface->get_description = qv::a11y::actionDescription;
  iface->do_action = qv::a11y::doAction;
}

namespace qv::a11y {

Tree::Tree(std::string appName) : appName_(std::move(appName)) {
  // The root has the Application kind and no window; it is never replaced.
  root_ = make(this, Target::Kind::Application, nullptr, -1, Kind::Plain);
}

// focused_ holds its own reference besides the cache's, so it is released separately.
Tree::~Tree() {
  if (focused_) g_object_unref(focused_);
  for (auto& [w, o] : objects_) g_object_unref(o);
  for (auto& [k, o] : parts_) g_object_unref(o);
  g_object_unref(root_);
}

// A cached entry is kept only if its weak pointer still locks to this same address; otherwise, as
// when another window reuses the address, it is dropped and made afresh. The GObject type is fixed
// at creation: top-level windows get the window type, push-button roles the button type.
AtkObject* Tree::of(Window& w) {
  auto it = objects_.find(&w);
  if (it != objects_.end()) {
    if (targetOf(it->second).window.lock().get() == &w) return it->second;
    g_object_unref(it->second);
    objects_.erase(it);
  }
  WindowPtr shared = std::static_pointer_cast<Window>(w.weak_from_this().lock());
  if (!shared) return nullptr;
  const Kind type = topLevelOf(w) == &w                             ? Kind::Window
                    : w.accessInfo().role == AccessRole::PushButton ? Kind::Button
                                                                    : Kind::Plain;
  AtkObject* o = make(this, Target::Kind::Window, shared, -1, type);
  objects_[&w] = o;
  return o;
}

// Same caching and address check as of. A negative index makes the text, with the plain type; 0
// and up make buttons, with the action type.
AtkObject* Tree::boxPart(Window& box, int index) {
  const auto key = std::make_pair(&box, index);
  auto it = parts_.find(key);
  if (it != parts_.end()) {
    if (targetOf(it->second).window.lock().get() == &box) return it->second;
    g_object_unref(it->second);
    parts_.erase(it);
  }
  WindowPtr shared = std::static_pointer_cast<Window>(box.weak_from_this().lock());
  if (!shared) return nullptr;
  const auto kind = index < 0 ? Target::Kind::BoxText : Target::Kind::BoxButton;
  AtkObject* o = make(this, kind, shared, index, index >= 0 ? Kind::Button : Kind::Plain);
  parts_[key] = o;
  return o;
}

// Drops entries whose window has expired or is destroyed. Window objects first get DEFUNCT so
// clients let go; box parts are dropped without a signal. A client's own reference keeps the
// GObject alive after the unref.
void Tree::prune() {
  for (auto it = objects_.begin(); it != objects_.end();) {
    WindowPtr w = targetOf(it->second).window.lock();
    if (w && !w->isDestroyed()) {
      ++it;
      continue;
    }
    atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(it->second);
    it = objects_.erase(it);
  }
  for (auto it = parts_.begin(); it != parts_.end();) {
    WindowPtr w = targetOf(it->second).window.lock();
    if (w && !w->isDestroyed()) {
      ++it;
      continue;
    }
    g_object_unref(it->second);
    it = parts_.erase(it);
  }
}

void Tree::changed(Window& w, AccessChange what) {
  switch (what) {
    case AccessChange::Name:
      // Name and Pressed are reported only for windows that already have an object, so no object
      // is made just to announce a change no client has seen.
      if (objects_.count(&w)) g_object_notify(G_OBJECT(of(w)), "accessible-name");
      break;
    case AccessChange::Pressed:
      if (objects_.count(&w))
        atk_object_notify_state_change(of(w), ATK_STATE_PRESSED, w.accessInfo().pressed);
      break;
    // Focus does make the object. The same object twice is ignored; the previous one is told it
    // lost focus, and the Tree holds a strong reference so it can be told even after its cache
    // entry is gone.
    case AccessChange::Focus: {
      AtkObject* o = of(w);
      if (!o || o == focused_) break;
      if (focused_) {
        atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, FALSE);
        g_object_unref(focused_);
      }
      focused_ = ATK_OBJECT(g_object_ref(o));
      atk_object_notify_state_change(o, ATK_STATE_FOCUSED, TRUE);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      atk_focus_tracker_notify(o);
      G_GNUC_END_IGNORE_DEPRECATIONS
      break;
    }
    // Children need no signal here: childrenOf recomputes them on every query.
    case AccessChange::Children:
      break;
    // w must be the top-level window: only objects whose window's top level is w are told their
    // new screen rectangle.
    case AccessChange::Extents: {
      // Everything in the window lies elsewhere on the screen now (a new scale).
      auto tell = [&w](AtkObject* o) {
        WindowPtr ww = targetOf(o).window.lock();
        if (!ww || ww->isDestroyed() || topLevelOf(*ww) != &w) return;
        AtkRectangle r{};
        getExtents(ATK_COMPONENT(o), &r.x, &r.y, &r.width, &r.height, ATK_XY_SCREEN);
        g_signal_emit_by_name(o, "bounds-changed", &r);
      };
      for (auto& entry : objects_) tell(entry.second);
      for (auto& entry : parts_) tell(entry.second);
      break;
    }
    // A window that starts showing is announced to the root with its index, then as created and
    // activated; an alert also becomes ACTIVE and hands focus to the box's focused button, which
    // becomes focused_ in place of the previous object.
    case AccessChange::Shown: {
      AtkObject* o = of(w);
      if (!o) break;
      if (accessShowing(w)) {
        const gint index = getIndexInParent(o);
        g_signal_emit_by_name(root_, "children-changed::add", index, o);
        g_signal_emit_by_name(o, "create");
        g_signal_emit_by_name(o, "activate");
        if (w.accessInfo().role == AccessRole::Alert) {
          atk_object_notify_state_change(o, ATK_STATE_ACTIVE, TRUE);
          BoxContent box;
          if (boxContent(w, box) && !box.buttons.empty()) {
            AtkObject* b = ATK_OBJECT(g_object_ref(boxPart(w, box.focus)));
            if (focused_) g_object_unref(focused_);
            focused_ = b;
            atk_object_notify_state_change(b, ATK_STATE_FOCUSED, TRUE);
          }
        }
      } else {
        g_signal_emit_by_name(o, "deactivate");
        g_signal_emit_by_name(o, "destroy");
        // -1 because the hidden window is no longer among the root's children, so its former index
        // is not known.
        g_signal_emit_by_name(root_, "children-changed::remove", -1, o);
        atk_object_notify_state_change(o, ATK_STATE_SHOWING, FALSE);
      }
      // Each show or hide also clears objects whose windows are destroyed.
      prune();
      break;
    }
  }
}

}  // namespace qv::a11y
