/*
 * A Wayland compositor for tests, built on libwayland-server, that serves each interface with a
 * raw dispatcher matching requests by message name. Each client surface gets a heap Surface
 * record, held as user data by the surface and by its role and extension objects; commits copy shm
 * pixels into that record's Toplevel snapshot. A background thread runs the event loop, and every
 * public method hands a closure to that thread through run(), which blocks until the closure has
 * run and clients were flushed. When a surface dies, its role objects keep a null user data
 * pointer, so their dispatchers check for null before touching the record.
 */
#include "tests/gui/fake_compositor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace qv::test {

// Saves the current value before changing anything, so the destructor can restore it; only the
// name pointer is stored, so the string it points to must outlive the object.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

// Restores the value seen at construction, or unsets the variable if there was none then.
ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

namespace {

// One surface of the client and the roles and extensions attached to it.
struct Surface {
  // Set in create_surface before the resource exists, and used by every handler to reach the
  // shared state.
  FakeCompositor::Impl* impl = nullptr;
  wl_resource* resource = nullptr;
  // The buffer of the last attach; onBufferGone clears it if the client destroys that buffer
  // before committing.
  wl_resource* pendingBuffer = nullptr;
  // Set by every attach, including an attach of null, and consumed by the next commit, so a commit
  // without an attach keeps the previous contents and buffer count.
  bool attached = false;
  // Destroy listener on pendingBuffer; its link is always kept as an initialized empty list when
  // not in use, so every wl_list_remove on it stays valid.
  wl_listener bufferGone{};
  std::vector<wl_resource*> pendingFrames;
  // A rect of -1s marks damage given in surface coordinates rather than buffer pixels.
  std::vector<DeviceRect> pendingDamage;
  // Double-buffered: copied into state.bufferScale on every commit, with or without a new buffer.
  int pendingScale = 1;
  wl_resource* xdgSurface = nullptr;
  wl_resource* toplevel = nullptr;
  wl_resource* parent = nullptr;  // the parent's xdg_toplevel
  wl_resource* viewport = nullptr;
  wl_resource* fractional = nullptr;
  // Whether the initial configure was sent; reset when the xdg_surface is destroyed so a new one
  // gets its own first configure.
  bool configured = false;
  // Serial of the last xdg_surface.configure, compared against the client's ack_configure.
  uint32_t lastSerial = 0;
  int onOutput = -1;  // the output it was last sent into
  // The snapshot returned by toplevels(); its parent index is filled in only when read.
  FakeCompositor::Toplevel state;
};

// An output global and its client objects.
struct FakeOutput {
  wl_global* global = nullptr;  // null once removed
  // Multiplies the advertised mode size in sendOutputState.
  int scale = 1;
  std::string name;
  // One wl_output resource per bind, from any client; onOutputObjectGone removes each as it is
  // destroyed.
  std::vector<wl_resource*> resources;
};

// Requests that end an object, whatever its interface calls them.
bool destructor(const wl_message* msg) {
  // Any request named destroy or release ends its object, so every dispatcher can share this one
  // test.
  return std::strcmp(msg->name, "destroy") == 0 || std::strcmp(msg->name, "release") == 0;
}

bool is(const wl_message* msg, const char* name) { return std::strcmp(msg->name, name) == 0; }

// Object arguments arrive as wl_object pointers; the code treats each as the resource itself.
wl_resource* resourceOf(wl_object* o) { return reinterpret_cast<wl_resource*>(o); }

// The new object of argument `i`, at its parent's version (or its own highest, if lower).
wl_resource* child(wl_resource* parent, const wl_message* msg, int i, const wl_argument* args,
                   wl_dispatcher_func_t dispatcher, void* data,
                   wl_resource_destroy_func_t destroy = nullptr) {
  // types[i] is the interface of the new_id argument at position i.
  const wl_interface* interface = msg->types[i];
  // For example, a version 4 wl_surface asking for a frame callback, whose interface is at version
  // 1, gets a version 1 callback.
  const int version = std::min(wl_resource_get_version(parent), interface->version);
  // args[i].n is the id the client chose for the new object.
  wl_resource* r =
      wl_resource_create(wl_resource_get_client(parent), interface, version, args[i].n);
  // The data given here is what the dispatcher and destroy handler later read back with
  // wl_resource_get_user_data.
  wl_resource_set_dispatcher(r, dispatcher, nullptr, data, destroy);
  return r;
}

// Objects whose requests the fake compositor takes and forgets.
int dispatchNothing(const void*, void* target, uint32_t, const wl_message* msg, wl_argument*) {
  // Destroying on destroy or release frees the client's id; every other request is dropped, and 0
  // reports it handled.
  if (destructor(msg)) wl_resource_destroy(static_cast<wl_resource*>(target));
  return 0;
}

Surface* surfaceOf(wl_resource* r) {
  // Returns null for a null resource and for role objects whose surface has already gone, since
  // onSurfaceGone clears their user data.
  return r ? static_cast<Surface*>(wl_resource_get_user_data(r)) : nullptr;
}

}  // namespace

// The state shared by all dispatchers, reached through resource user data and only changed on the
// compositor's thread once that thread runs.
struct FakeCompositor::Impl {
  wl_display* display = nullptr;
  Globals globals;
  std::vector<Surface*> surfaces;  // owned; freed with their resource
  // Resources that events are broadcast to; forget() drops each one as it is destroyed.
  std::vector<wl_resource*> seats, pointers, keyboards;
  std::vector<std::unique_ptr<FakeOutput>> outputs;
  // Capabilities sent to each new seat and changed by capabilities().
  uint32_t caps = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
  bool holdFrames = false;
  // Frame callbacks withheld while holdFrames is set, answered when it is cleared.
  std::vector<wl_resource*> heldFrames;
  // next() returns the current value and then increments it, so the first serial handed out is 1
  // and each event gets a fresh one.
  uint32_t serial = 1;
  uint32_t keymapFormat = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
  // Text put in the keymap file; nullopt sends a file with nothing to read.
  std::optional<std::string> keymapText = FakeCompositor::defaultKeymap();
  uint32_t keymapSize = 0;  // 0: the text's with its end
  // Sent in repeat_info as keys per second and milliseconds of delay.
  int repeatRate = 25, repeatDelay = 600;
  // The surfaces the last enter events named, used by the leave events; onSurfaceGone clears them.
  Surface* pointerFocus = nullptr;
  Surface* keyFocus = nullptr;
  uint32_t pointerEnterSerial = 0;  // of the last enter
  // The pointer's image as the client last set it.
  int cursorSets = 0;
  // True when the last set_cursor carried pointerEnterSerial.
  bool cursorSerialOfEnter = false;
  // Surface given to the last set_cursor; null if none was given or it was destroyed.
  Surface* cursorSurface = nullptr;
  int cursorHotspotX = 0, cursorHotspotY = 0;

  uint32_t next() { return serial++; }

  // Rebuilt on each call from surfaces, which keeps creation order, so an index shifts when an
  // earlier toplevel goes: with A, B, C, destroying A makes B index 0.
  std::vector<Surface*> toplevels() const {
    std::vector<Surface*> out;
    for (Surface* s : surfaces)
      if (s->toplevel) out.push_back(s);
    return out;
  }
  Surface* toplevel(int i) const {
    auto t = toplevels();
    // An index out of range yields null, so test methods given one do nothing.
    return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : nullptr;
  }
  // Maps an xdg_toplevel resource to its current index, or -1 if it is no longer a toplevel.
  int indexOfToplevel(wl_resource* toplevel) const {
    auto t = toplevels();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i]->toplevel == toplevel) return static_cast<int>(i);
    return -1;
  }

  // Run from the destroy handlers of seat objects and frame callbacks; removing r from every list
  // means no later broadcast or release touches a freed resource.
  void forget(wl_resource* r) {
    for (auto* list : {&seats, &pointers, &keyboards})
      list->erase(std::remove(list->begin(), list->end(), r), list->end());
    heldFrames.erase(std::remove(heldFrames.begin(), heldFrames.end(), r), heldFrames.end());
  }

  // With text, the keymap goes in a memfd holding the text and its terminating NUL; without text,
  // it goes as the read end of a pipe whose write end is already closed, so the client reads end
  // of file at once.
  void sendKeymap(wl_resource* keyboard) {
    int fd = -1;
    uint32_t size = keymapSize;
    if (keymapText) {
      fd = memfd_create("keymap", MFD_CLOEXEC);
      const std::string& text = *keymapText;
      // On failure nothing is sent and the keyboard gets no keymap.
      if (fd < 0 ||
          write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1))
        return;
      // A size of 0 means the written length: text "abc" writes 4 bytes and claims 4.
      if (size == 0) size = static_cast<uint32_t>(text.size() + 1);
    } else {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return;
      ::close(fds[1]);
      fd = fds[0];
    }
    wl_keyboard_send_keymap(keyboard, keymapFormat, fd, size);
    ::close(fd);
  }
};

namespace {

using Impl = FakeCompositor::Impl;

// Answers with time 0 and destroys the callback, whose destroy handler then drops it from
// heldFrames.
void answerFrame(wl_resource* callback) {
  wl_callback_send_done(callback, 0);
  wl_resource_destroy(callback);
}

// ---- surfaces ---------------------------------------------------------------------------

void onBufferGone(wl_listener* listener, void*) {
  // Recovers the Surface from the listener embedded in it.
  Surface* s = wl_container_of(listener, s, bufferGone);
  s->pendingBuffer = nullptr;
  // Reinitializing the link keeps later removes in attach, commit and onSurfaceGone valid.
  wl_list_remove(&s->bufferGone.link);
  wl_list_init(&s->bufferGone.link);
}

// The surface leaves the output it is on (if any) and enters output `index`.
void sendInto(Surface& s, int index) {
  // Leave and enter go only to output resources bound by the surface's own client.
  Impl& impl = *s.impl;
  wl_client* client = wl_resource_get_client(s.resource);
  // A surface still on no output, at -1, gets no leave.
  if (s.onOutput >= 0)
    for (wl_resource* o : impl.outputs[s.onOutput]->resources)
      if (wl_resource_get_client(o) == client) wl_surface_send_leave(s.resource, o);
  // Outputs are never erased from the list, only their globals destroyed, so a stored index keeps
  // naming the same output.
  s.onOutput = index;
  for (wl_resource* o : impl.outputs[index]->resources)
    if (wl_resource_get_client(o) == client) wl_surface_send_enter(s.resource, o);
}

// Applies the pending state: buffer and damage only if an attach came since the last commit, scale
// and frame callbacks always, and the first configure once a toplevel role exists.
void commit(Surface& s) {
  Impl& impl = *s.impl;
  if (s.attached) {
    s.attached = false;
    if (wl_resource* buffer = s.pendingBuffer) {
      // Only shm buffers are copied; any other buffer still counts in buffers and damage.
      if (wl_shm_buffer* shm = wl_shm_buffer_get(buffer)) {
        const int w = wl_shm_buffer_get_width(shm), h = wl_shm_buffer_get_height(shm);
        const int stride = wl_shm_buffer_get_stride(shm);
        s.state.bufferW = w;
        s.state.bufferH = h;
        // One uint32 per pixel, four bytes each, row after row.
        s.state.pixels.assign(static_cast<std::size_t>(w) * h, 0);
        wl_shm_buffer_begin_access(shm);
        const auto* data = static_cast<const unsigned char*>(wl_shm_buffer_get_data(shm));
        // Rows are copied one by one because stride may exceed the row's bytes: w 3 and stride 16
        // copy 12 bytes out of each 16.
        for (int y = 0; y < h; ++y)
          std::memcpy(&s.state.pixels[static_cast<std::size_t>(y) * w],
                      data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(w) * 4);
        wl_shm_buffer_end_access(shm);
      }
      // Counts only commits whose attach brought a non-null buffer.
      ++s.state.buffers;
      // The damage of this commit replaces that of the last commit with a buffer.
      s.state.damage = s.pendingDamage;
      // Copied: the client may have it back at once.
      wl_buffer_send_release(buffer);
      // The buffer is no longer pending, so its destroy must no longer reach this surface.
      wl_list_remove(&s.bufferGone.link);
      wl_list_init(&s.bufferGone.link);
      s.pendingBuffer = nullptr;
      // The first buffer placed on no output puts the surface on the first output in the list.
      if (s.onOutput < 0 && !impl.outputs.empty()) sendInto(s, 0);
    }
    // Cleared even after an attach of null, so damage never carries over to a later commit.
    s.pendingDamage.clear();
  }
  s.state.bufferScale = s.pendingScale;
  // Each callback is answered now with time 0, or moved to heldFrames while frames are held.
  for (wl_resource* frame : s.pendingFrames) {
    if (impl.holdFrames)
      impl.heldFrames.push_back(frame);
    else
      answerFrame(frame);
  }
  s.pendingFrames.clear();
  // The first commit of a toplevel asks for its first configure.
  if (s.toplevel && !s.configured) {
    s.configured = true;
    wl_array states;
    wl_array_init(&states);
    // A 0 x 0 size with no states leaves the size to the client.
    xdg_toplevel_send_configure(s.toplevel, 0, 0, &states);
    wl_array_release(&states);
    // Stored so ack_configure can be checked against it.
    s.lastSerial = impl.next();
    xdg_surface_send_configure(s.xdgSurface, s.lastSerial);
  }
}

void onFrameGone(wl_resource* r) {
  // User data is null when the surface died first, and onSurfaceGone already dealt with the
  // callback.
  if (auto* impl = static_cast<Impl*>(wl_resource_get_user_data(r))) impl->forget(r);
}

int dispatchSurface(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  // A surface resource's user data is its Surface from create_surface until onSurfaceGone frees
  // it.
  Surface& s = *surfaceOf(r);
  if (is(msg, "attach")) {
    // Stops listening on any previously attached buffer before watching the new one.
    wl_list_remove(&s.bufferGone.link);
    wl_list_init(&s.bufferGone.link);
    // An attach of null still marks the surface attached, with no buffer pending.
    s.pendingBuffer = a[0].o ? resourceOf(a[0].o) : nullptr;
    if (s.pendingBuffer) wl_resource_add_destroy_listener(s.pendingBuffer, &s.bufferGone);
    s.attached = true;
  } else if (is(msg, "damage_buffer")) {
    // Arguments are x, y, width and height in buffer pixels.
    s.pendingDamage.push_back(DeviceRect{a[0].i, a[1].i, a[2].i, a[3].i});
  } else if (is(msg, "damage")) {
    s.pendingDamage.push_back(DeviceRect{-1, -1, -1, -1});  // surface damage: not in pixels
  } else if (is(msg, "frame")) {
    // The callback's user data is the Impl so its destroy handler can reach forget().
    s.pendingFrames.push_back(child(r, msg, 0, a, dispatchNothing, s.impl, onFrameGone));
  } else if (is(msg, "set_buffer_scale")) {
    s.pendingScale = a[0].i;
  } else if (is(msg, "commit")) {
    commit(s);
  } else if (destructor(msg)) {
    // The cleanup runs in onSurfaceGone, called from wl_resource_destroy; it also runs when the
    // client disconnects.
    wl_resource_destroy(r);
  }
  return 0;
}

void onSurfaceGone(wl_resource* r) {
  Surface* s = surfaceOf(r);
  Impl& impl = *s->impl;
  wl_list_remove(&s->bufferGone.link);
  // User data is cleared first so onFrameGone skips these callbacks, which are then destroyed
  // unanswered.
  for (wl_resource* frame : s->pendingFrames) wl_resource_set_user_data(frame, nullptr);
  for (wl_resource* frame : s->pendingFrames) wl_resource_destroy(frame);
  // Clearing the focus pointers means later leave events and cursor reads never use the freed
  // record.
  if (impl.pointerFocus == s) impl.pointerFocus = nullptr;
  if (impl.keyFocus == s) impl.keyFocus = nullptr;
  if (impl.cursorSurface == s) impl.cursorSurface = nullptr;
  // Its roles and extensions outlive it as inert objects.
  for (wl_resource* role : {s->xdgSurface, s->toplevel, s->viewport, s->fractional})
    if (role) wl_resource_set_user_data(role, nullptr);
  // Children whose parent was this surface's toplevel lose that link.
  for (Surface* other : impl.surfaces)
    if (s->toplevel && other->parent == s->toplevel) other->parent = nullptr;
  impl.surfaces.erase(std::remove(impl.surfaces.begin(), impl.surfaces.end(), s),
                      impl.surfaces.end());
  // The only place a Surface is freed.
  delete s;
}

int dispatchCompositor(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  // The Impl from bindPlain.
  auto* impl = static_cast<Impl*>(wl_resource_get_user_data(r));
  if (is(msg, "create_surface")) {
    // Owned through impl.surfaces until onSurfaceGone deletes it.
    auto* s = new Surface;
    s->impl = impl;
    s->bufferGone.notify = onBufferGone;
    // An initialized empty link makes the first attach's remove valid.
    wl_list_init(&s->bufferGone.link);
    s->resource = child(r, msg, 0, a, dispatchSurface, s, onSurfaceGone);
    impl->surfaces.push_back(s);
  } else if (is(msg, "create_region")) {
    // Regions are accepted and ignored.
    child(r, msg, 0, a, dispatchNothing, nullptr);
  }
  return 0;
}

int dispatchSubcompositor(const void*, void* target, uint32_t, const wl_message* msg,
                          wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  // Subsurfaces are created so the client's ids resolve, and then ignored.
  if (is(msg, "get_subsurface")) child(r, msg, 0, a, dispatchNothing, nullptr);
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

// ---- xdg-shell ----------------------------------------------------------------------------

int dispatchToplevel(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  // A toplevel shares its surface's Surface record, so s is null once the surface is destroyed.
  auto* r = static_cast<wl_resource*>(target);
  Surface* s = surfaceOf(r);
  if (destructor(msg)) {
    // Detaches from the surface, and clears every other surface's parent link to this resource so
    // indexOfToplevel never meets it again.
    if (s) s->toplevel = nullptr;
    for (Surface* other : s ? s->impl->surfaces : std::vector<Surface*>{})
      if (other->parent == r) other->parent = nullptr;
    wl_resource_destroy(r);
    return 0;
  }
  // A toplevel that outlived its surface ignores everything but destroy.
  if (!s) return 0;
  // A null title is kept as an empty string.
  if (is(msg, "set_title")) s->state.title = a[0].s ? a[0].s : "";
  if (is(msg, "set_app_id")) s->state.appId = a[0].s ? a[0].s : "";
  // Kept as a resource and turned into an index only when toplevels() is read.
  if (is(msg, "set_parent")) s->parent = a[0].o ? resourceOf(a[0].o) : nullptr;
  if (is(msg, "set_min_size")) s->state.minW = a[0].i, s->state.minH = a[1].i;
  if (is(msg, "set_max_size")) s->state.maxW = a[0].i, s->state.maxH = a[1].i;
  return 0;
}

int dispatchXdgSurface(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  Surface* s = surfaceOf(r);
  if (destructor(msg)) {
    // Clearing configured makes a later xdg_surface on the same surface get its own first
    // configure.
    if (s) s->xdgSurface = nullptr, s->configured = false;
    wl_resource_destroy(r);
    return 0;
  }
  if (is(msg, "get_toplevel")) {
    // The toplevel's user data is the same Surface, which commit reads as s.toplevel.
    wl_resource* t = child(r, msg, 0, a, dispatchToplevel, s);
    if (s) s->toplevel = t;
  } else if (is(msg, "get_popup")) {
    child(r, msg, 0, a, dispatchNothing, nullptr);
  } else if (is(msg, "ack_configure") && s) {
    // True only for the latest serial; acking an older configure gives false.
    s->state.acked = a[0].u == s->lastSerial;
  }
  return 0;
}

int dispatchWmBase(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  if (is(msg, "create_positioner")) child(r, msg, 0, a, dispatchNothing, nullptr);
  if (is(msg, "get_xdg_surface")) {
    // Argument 0 is the new id and argument 1 the wl_surface.
    Surface* s = surfaceOf(resourceOf(a[1].o));
    wl_resource* x = child(r, msg, 0, a, dispatchXdgSurface, s);
    s->xdgSurface = x;
  }
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

int dispatchDecoration(const void*, void* target, uint32_t, const wl_message* msg, wl_argument*) {
  auto* r = static_cast<wl_resource*>(target);
  // Whatever mode is asked for or unset, the answer is server-side decorations.
  if (is(msg, "set_mode") || is(msg, "unset_mode"))
    zxdg_toplevel_decoration_v1_send_configure(r, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

int dispatchDecorationManager(const void*, void* target, uint32_t, const wl_message* msg,
                              wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  // Decoration objects carry no user data; they only answer mode requests.
  if (is(msg, "get_toplevel_decoration")) child(r, msg, 0, a, dispatchDecoration, nullptr);
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

// ---- viewports and fractional scale ---------------------------------------------------------

int dispatchViewport(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  Surface* s = surfaceOf(r);
  // Width and height in surface coordinates.
  if (is(msg, "set_destination") && s) s->state.viewportW = a[0].i, s->state.viewportH = a[1].i;
  // Only the source's width and height are kept, truncated to integers: 100.5 becomes 100, and the
  // unset value -1.0 stays -1.
  if (is(msg, "set_source") && s)
    s->state.sourceW = wl_fixed_to_int(a[2].f), s->state.sourceH = wl_fixed_to_int(a[3].f);
  if (destructor(msg)) {
    if (s) s->viewport = nullptr;
    wl_resource_destroy(r);
  }
  return 0;
}

int dispatchViewporter(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  if (is(msg, "get_viewport")) {
    Surface* s = surfaceOf(resourceOf(a[1].o));
    wl_resource* v = child(r, msg, 0, a, dispatchViewport, s);
    // The viewport's user data is the Surface, so its dispatcher can fill in state.
    if (s) s->viewport = v;
  }
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

int dispatchFractional(const void*, void* target, uint32_t, const wl_message* msg, wl_argument*) {
  auto* r = static_cast<wl_resource*>(target);
  // Only destroy needs handling; the object otherwise just receives preferred_scale events.
  if (destructor(msg)) {
    if (Surface* s = surfaceOf(r)) s->fractional = nullptr;
    wl_resource_destroy(r);
  }
  return 0;
}

int dispatchFractionalManager(const void*, void* target, uint32_t, const wl_message* msg,
                              wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  if (is(msg, "get_fractional_scale")) {
    Surface* s = surfaceOf(resourceOf(a[1].o));
    wl_resource* f = child(r, msg, 0, a, dispatchFractional, s);
    if (s) s->fractional = f;
    // A nonzero preferredScale is sent as soon as the object exists, in 120ths: 180 means 1.5.
    if (s && s->impl->globals.preferredScale)
      wp_fractional_scale_v1_send_preferred_scale(f, s->impl->globals.preferredScale);
  }
  if (destructor(msg)) wl_resource_destroy(r);
  return 0;
}

// ---- the seat and the output ----------------------------------------------------------------

void onSeatObjectGone(wl_resource* r) {
  // Shared by seats, pointers and keyboards, whose user data is the Impl.
  if (auto* impl = static_cast<Impl*>(wl_resource_get_user_data(r))) impl->forget(r);
}

// A pointer's requests: set_cursor is kept, the rest taken and forgotten.
int dispatchPointer(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  auto* impl = static_cast<Impl*>(wl_resource_get_user_data(r));
  // Every set_cursor counts, so a test can tell how often the client set the cursor.
  if (impl && is(msg, "set_cursor")) {
    ++impl->cursorSets;
    impl->cursorSerialOfEnter = a[0].u == impl->pointerEnterSerial;
    // A null surface, which hides the cursor, yields null through surfaceOf.
    impl->cursorSurface = surfaceOf(reinterpret_cast<wl_resource*>(a[1].o));
    impl->cursorHotspotX = a[2].i;
    impl->cursorHotspotY = a[3].i;
  } else if (destructor(msg)) {
    wl_resource_destroy(r);
  }
  return 0;
}

int dispatchSeat(const void*, void* target, uint32_t, const wl_message* msg, wl_argument* a) {
  auto* r = static_cast<wl_resource*>(target);
  auto* impl = static_cast<Impl*>(wl_resource_get_user_data(r));
  if (is(msg, "get_pointer")) {
    // Registered so pointer events are broadcast to it.
    impl->pointers.push_back(child(r, msg, 0, a, dispatchPointer, impl, onSeatObjectGone));
  } else if (is(msg, "get_keyboard")) {
    wl_resource* k = child(r, msg, 0, a, dispatchNothing, impl, onSeatObjectGone);
    impl->keyboards.push_back(k);
    // Each new keyboard gets the current keymap at once, then repeat info if its version has that
    // event.
    impl->sendKeymap(k);
    if (wl_resource_get_version(k) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
      wl_keyboard_send_repeat_info(k, impl->repeatRate, impl->repeatDelay);
  } else if (is(msg, "get_touch")) {
    // Touch objects are created and ignored.
    child(r, msg, 0, a, dispatchNothing, nullptr);
  } else if (destructor(msg)) {
    wl_resource_destroy(r);
  }
  return 0;
}

void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* impl = static_cast<Impl*>(data);
  // The version is what the client asked for, at most the global's 7.
  wl_resource* r = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  wl_resource_set_dispatcher(r, dispatchSeat, nullptr, impl, onSeatObjectGone);
  impl->seats.push_back(r);
  // Capabilities go out on bind, so the client knows at once which devices to ask for.
  wl_seat_send_capabilities(r, impl->caps);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(r, "seat0");
}

void onOutputObjectGone(wl_resource* r) {
  // A FakeOutput stays in impl.outputs after its global is removed, so this pointer stays valid
  // until Impl is destroyed.
  if (auto* o = static_cast<FakeOutput*>(wl_resource_get_user_data(r)))
    o->resources.erase(std::remove(o->resources.begin(), o->resources.end(), r),
                       o->resources.end());
}

void sendOutputState(wl_resource* r, const FakeOutput& o) {
  const int version = wl_resource_get_version(r);
  // Mode size scales with the output: scale 2 gives 2560 x 2048, at 60000 mHz.
  wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, 1280 * o.scale, 1024 * o.scale, 60000);
  if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(r, o.scale);
  // done closes the group of mode and scale events for clients that support it.
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(r);
}

void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  auto* o = static_cast<FakeOutput*>(data);
  wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
  wl_resource_set_dispatcher(r, dispatchNothing, nullptr, o, onOutputObjectGone);
  o->resources.push_back(r);
  // Physical size 340 x 270 mm, sent once per bind.
  wl_output_send_geometry(r, 0, 0, 340, 270, WL_OUTPUT_SUBPIXEL_UNKNOWN, "qv", "fake",
                          WL_OUTPUT_TRANSFORM_NORMAL);
  if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(r, o->name.c_str());
  sendOutputState(r, *o);
}

// Outputs are named from their position in the list: the first is FAKE-1, and since removed
// outputs stay in the list, neither names nor indices are reused.
void addOutputGlobal(Impl& impl, int scale) {
  auto o = std::make_unique<FakeOutput>();
  o->scale = scale;
  o->name = "FAKE-" + std::to_string(impl.outputs.size() + 1);
  o->global = wl_global_create(impl.display, &wl_output_interface, 4, o.get(), bindOutput);
  impl.outputs.push_back(std::move(o));
}

// Binds a global whose objects need no destroy handler, passing the global's data, the Impl, to
// each resource.
template <wl_dispatcher_func_t Dispatch>
void bindPlain(wl_client* client, void* data, uint32_t version, uint32_t id,
               const wl_interface* interface) {
  wl_resource* r = wl_resource_create(client, interface, static_cast<int>(version), id);
  wl_resource_set_dispatcher(r, Dispatch, nullptr, data, nullptr);
}

// Each expansion defines a bind function with the signature wl_global_create expects.
#define QV_BIND(name, interface, dispatch)                                  \
  void name(wl_client* client, void* data, uint32_t version, uint32_t id) { \
    bindPlain<dispatch>(client, data, version, id, &interface);             \
  }
QV_BIND(bindCompositor, wl_compositor_interface, dispatchCompositor)
QV_BIND(bindSubcompositor, wl_subcompositor_interface, dispatchSubcompositor)
QV_BIND(bindWmBase, xdg_wm_base_interface, dispatchWmBase)
QV_BIND(bindDecorationManager, zxdg_decoration_manager_v1_interface, dispatchDecorationManager)
QV_BIND(bindViewporter, wp_viewporter_interface, dispatchViewporter)
QV_BIND(bindFractionalManager, wp_fractional_scale_manager_v1_interface, dispatchFractionalManager)
#undef QV_BIND

int onWake(int fd, uint32_t, void*) {
  uint64_t n = 0;
  // Reading empties the eventfd counter so it stops being readable; the event only serves to end
  // the loop's wait.
  [[maybe_unused]] ssize_t r = read(fd, &n, sizeof n);
  return 0;
}

}  // namespace

std::string FakeCompositor::defaultKeymap() {
  // Built once per process; empty if xkbcommon fails to make a context or keymap.
  static const std::string text = [] {
    std::string out;
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        ctx ? xkb_keymap_new_from_names(ctx, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (keymap) {
      char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
      if (s) out = s;
      std::free(s);
      xkb_keymap_unref(keymap);
    }
    if (ctx) xkb_context_unref(ctx);
    return out;
  }();
  return text;
}

FakeCompositor::FakeCompositor(Globals globals, int outputScale) : impl_(std::make_unique<Impl>()) {
  // mkdtemp replaces the Xs in place, so the array must be writable.
  char dir[] = "/tmp/qv-wayland-XXXXXX";
  dir_ = ::mkdtemp(dir);
  // The variables are set before the socket is added, so the socket is created in the new
  // directory.
  runtime_.emplace("XDG_RUNTIME_DIR", dir_);
  display_.emplace("WAYLAND_DISPLAY", "qv-test-0");
  Impl& impl = *impl_;
  impl.globals = globals;
  impl.display = wl_display_create();
  // When ok_ is false no thread starts, so run() returns at once and every query yields defaults.
  ok_ = impl.display && wl_display_add_socket(impl.display, "qv-test-0") == 0;
  if (!ok_) return;
  wl_display* d = impl.display;
  if (globals.compositor) {
    wl_global_create(d, &wl_compositor_interface, 4, &impl, bindCompositor);
    wl_global_create(d, &wl_subcompositor_interface, 1, &impl, bindSubcompositor);
  }
  // Provides wl_shm, whose buffers wl_shm_buffer_get in commit recognizes.
  if (globals.shm) wl_display_init_shm(d);
  if (globals.xdgShell) wl_global_create(d, &xdg_wm_base_interface, 2, &impl, bindWmBase);
  if (globals.serverDecorations)
    wl_global_create(d, &zxdg_decoration_manager_v1_interface, 1, &impl, bindDecorationManager);
  if (globals.viewporter) wl_global_create(d, &wp_viewporter_interface, 1, &impl, bindViewporter);
  if (globals.fractionalScale)
    wl_global_create(d, &wp_fractional_scale_manager_v1_interface, 1, &impl, bindFractionalManager);
  if (globals.seat) wl_global_create(d, &wl_seat_interface, 7, &impl, bindSeat);
  if (globals.output) addOutputGlobal(impl, outputScale);

  // run() and stop() write here to end the loop's 50 ms wait early.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wl_event_loop* loop = wl_display_get_event_loop(d);
  wakeSource_ = wl_event_loop_add_fd(loop, wakeFd_, WL_EVENT_READABLE, onWake, nullptr);
  thread_ = std::thread([this, loop] {
    while (!stopping_) {
      wl_event_loop_dispatch(loop, 50);
      // Tasks are taken under the lock and run without it, so callers can queue while earlier
      // tasks run.
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(tasks_);
      }
      for (auto& t : tasks) t();
      // What the tasks sent is on its way when run() returns.
      wl_display_flush_clients(impl_->display);
      // Only passes that ran tasks wake the callers.
      if (tasks.empty()) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      // Counts tasks, not passes: callers holding tickets 1 and 2 whose tasks ran in one pass both
      // see completed_ reach 2.
      completed_ += tasks.size();
      done_.notify_all();
    }
  });
}

FakeCompositor::~FakeCompositor() {
  // Stopping first joins the thread, so nothing reads the eventfd once it is closed.
  stop();
  if (wakeFd_ >= 0) close(wakeFd_);
  std::error_code ec;
  // Errors are ignored; the environment variables are restored afterwards, as the ScopedEnv
  // members are destroyed.
  std::filesystem::remove_all(dir_, ec);
}

void FakeCompositor::stop() {
  // Repeat calls find neither a joinable thread nor a display and do nothing.
  if (thread_.joinable()) {
    stopping_ = true;
    const uint64_t one = 1;
    // Wakes the loop so it sees stopping_ without waiting out its timeout.
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  if (impl_->display) {
    // The loop frees no source still in it when it goes.
    if (wakeSource_) wl_event_source_remove(wakeSource_);
    wakeSource_ = nullptr;
    // Clients are destroyed before the display that owns them.
    wl_display_destroy_clients(impl_->display);
    wl_display_destroy(impl_->display);
    impl_->display = nullptr;
  }
}

void FakeCompositor::run(const std::function<void()>& f) {
  // Returns without running f once the compositor is stopped or never started.
  if (!thread_.joinable() || stopping_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  tasks_.push_back(f);
  // Each call takes a ticket under the lock; tasks run in queue order, so completed_ reaching the
  // ticket means f has run.
  const uint64_t mine = ++queued_;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  // Since run() waits, closures may capture the caller's locals by reference.
  done_.wait(lock, [&] { return completed_ >= mine; });
}

std::vector<FakeCompositor::Toplevel> FakeCompositor::toplevels() {
  std::vector<Toplevel> out;
  run([&] {
    for (Surface* s : impl_->toplevels()) {
      Toplevel t = s->state;
      // The parent is turned into an index at read time, so it follows the current numbering.
      t.parent = s->parent ? impl_->indexOfToplevel(s->parent) : -1;
      out.push_back(std::move(t));
    }
  });
  return out;
}

FakeCompositor::Cursor FakeCompositor::cursor() {
  Cursor c;
  run([&] {
    c.sets = impl_->cursorSets;
    c.serialOfEnter = impl_->cursorSerialOfEnter;
    c.hotspotX = impl_->cursorHotspotX;
    c.hotspotY = impl_->cursorHotspotY;
    if (const Surface* s = impl_->cursorSurface) {
      c.bufferW = s->state.bufferW;
      c.bufferH = s->state.bufferH;
      c.bufferScale = s->state.bufferScale;
      if (!s->state.pixels.empty()) c.firstPixel = s->state.pixels.front();
      // The top byte is treated as alpha: 0x80FF0000 counts, 0x00FFFFFF does not.
      c.opaquePixels = static_cast<int>(std::count_if(
          s->state.pixels.begin(), s->state.pixels.end(), [](uint32_t p) { return p >> 24; }));
    }
  });
  return c;
}

int FakeCompositor::framesWaiting() {
  int n = 0;
  run([&] { n = static_cast<int>(impl_->heldFrames.size()); });
  return n;
}

void FakeCompositor::configure(int toplevel, int width, int height) {
  run([&] {
    Surface* s = impl_->toplevel(toplevel);
    // A toplevel whose xdg_surface is gone gets no configure.
    if (!s || !s->xdgSurface) return;
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(s->toplevel, width, height, &states);
    wl_array_release(&states);
    s->lastSerial = impl_->next();
    // Stays false until the client acks this new serial.
    s->state.acked = false;
    xdg_surface_send_configure(s->xdgSurface, s->lastSerial);
  });
}

void FakeCompositor::close(int toplevel) {
  run([&] {
    // Only the event is sent; the toplevel remains until the client destroys it.
    if (Surface* s = impl_->toplevel(toplevel)) xdg_toplevel_send_close(s->toplevel);
  });
}

void FakeCompositor::holdFrames(bool hold) {
  run([&] {
    impl_->holdFrames = hold;
    if (hold) return;
    // Moved out before answering, because each answered callback's destroy handler erases it from
    // heldFrames.
    auto frames = std::move(impl_->heldFrames);
    impl_->heldFrames.clear();
    for (wl_resource* f : frames) answerFrame(f);
  });
}

void FakeCompositor::pointerEnter(int toplevel, double x, double y) {
  run([&] {
    Surface* s = impl_->toplevel(toplevel);
    if (!s) return;
    impl_->pointerFocus = s;
    // Kept so set_cursor can be checked against the serial of this enter.
    impl_->pointerEnterSerial = impl_->next();
    for (wl_resource* p : impl_->pointers) {
      wl_pointer_send_enter(p, impl_->pointerEnterSerial, s->resource, wl_fixed_from_double(x),
                            wl_fixed_from_double(y));
      // wl_pointer.frame exists only from version 5, so older pointers get the event alone.
      if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
    }
  });
}

void FakeCompositor::pointerMotion(double x, double y) {
  run([&] {
    for (wl_resource* p : impl_->pointers) {
      // Surface-local coordinates with time 0, sent whether or not any surface has focus.
      wl_pointer_send_motion(p, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
      if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
    }
  });
}

void FakeCompositor::pointerButton(uint32_t button, bool pressed) {
  run([&] {
    for (wl_resource* p : impl_->pointers) {
      // Each pointer gets its own serial.
      wl_pointer_send_button(
          p, impl_->next(), 0, button,
          pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
    }
  });
}

void FakeCompositor::pointerLeave() {
  run([&] {
    Surface* s = impl_->pointerFocus;
    // Focus is cleared first, so a second leave finds none and sends nothing.
    impl_->pointerFocus = nullptr;
    if (!s) return;
    for (wl_resource* p : impl_->pointers) {
      wl_pointer_send_leave(p, impl_->next(), s->resource);
      if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
    }
  });
}

void FakeCompositor::keyboardEnter(int toplevel, const std::vector<uint32_t>& held) {
  run([&] {
    Surface* s = impl_->toplevel(toplevel);
    if (!s) return;
    impl_->keyFocus = s;
    wl_array keys;
    wl_array_init(&keys);
    // Held keys are packed as uint32 evdev codes into the enter's key array.
    for (uint32_t k : held) *static_cast<uint32_t*>(wl_array_add(&keys, sizeof k)) = k;
    for (wl_resource* k : impl_->keyboards)
      wl_keyboard_send_enter(k, impl_->next(), s->resource, &keys);
    wl_array_release(&keys);
  });
}

void FakeCompositor::keyboardLeave() {
  run([&] {
    Surface* s = impl_->keyFocus;
    impl_->keyFocus = nullptr;
    if (!s) return;
    // Each keyboard gets its own serial.
    for (wl_resource* k : impl_->keyboards) wl_keyboard_send_leave(k, impl_->next(), s->resource);
  });
}

void FakeCompositor::key(uint32_t evdevKey, bool pressed) {
  run([&] {
    for (wl_resource* k : impl_->keyboards)
      wl_keyboard_send_key(
          k, impl_->next(), 0, evdevKey,
          pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  });
}

void FakeCompositor::modifiers(uint32_t depressed) {
  run([&] {
    for (wl_resource* k : impl_->keyboards)
      wl_keyboard_send_modifiers(k, impl_->next(), depressed, 0, 0, 0);
  });
}

void FakeCompositor::repeatInfo(int rate, int delay) {
  run([&] {
    // Stored so keyboards bound later get the same values.
    impl_->repeatRate = rate;
    impl_->repeatDelay = delay;
    for (wl_resource* k : impl_->keyboards)
      if (wl_resource_get_version(k) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
        wl_keyboard_send_repeat_info(k, rate, delay);
  });
}

void FakeCompositor::keymap(uint32_t format, std::optional<std::string> text, uint32_t size) {
  run([&] {
    impl_->keymapFormat = format;
    // Stored for later keyboards and sent again to every bound one; a size of 0 means the text's
    // length with its NUL.
    impl_->keymapText = text;
    impl_->keymapSize = size;
    for (wl_resource* k : impl_->keyboards) impl_->sendKeymap(k);
  });
}

void FakeCompositor::capabilities(uint32_t caps) {
  run([&] {
    impl_->caps = caps;
    // Every seat, from any client, is told.
    for (wl_resource* s : impl_->seats) wl_seat_send_capabilities(s, caps);
  });
}

void FakeCompositor::preferredScale(int toplevel, uint32_t scale120) {
  run([&] {
    Surface* s = impl_->toplevel(toplevel);
    // Sent only if the client created a fractional scale object for that surface.
    if (s && s->fractional) wp_fractional_scale_v1_send_preferred_scale(s->fractional, scale120);
  });
}

void FakeCompositor::removeOutput(int index) {
  run([&] {
    FakeOutput& o = *impl_->outputs.at(index);
    // The FakeOutput and its bound resources stay, so indices stay stable and removing twice does
    // nothing.
    if (!o.global) return;
    wl_global_destroy(o.global);
    o.global = nullptr;
  });
}

void FakeCompositor::addOutput(int scale) {
  // The new output's index is the list's size before the call.
  run([&] { addOutputGlobal(*impl_, scale); });
}

void FakeCompositor::moveToOutput(int toplevel, int index) {
  run([&] {
    // Nothing is sent for a missing toplevel.
    if (Surface* s = impl_->toplevel(toplevel)) sendInto(*s, index);
  });
}

void FakeCompositor::outputScale(int index, int scale) {
  run([&] {
    FakeOutput& o = *impl_->outputs.at(index);
    o.scale = scale;
    // Every bound resource gets mode, scale and done again with the new scale.
    for (wl_resource* r : o.resources) sendOutputState(r, o);
  });
}

void FakeCompositor::protocolError() {
  run([&] {
    // Only when a toplevel exists; the error goes on its wl_surface.
    if (Surface* s = impl_->toplevel(0))
      wl_resource_post_error(s->resource, WL_SURFACE_ERROR_INVALID_SCALE, "a fault of the test");
  });
}

}  // namespace qv::test
