// What the end-to-end scripts need of a running KWin (Wayland): screenshots at device
// resolution, input as a user gives it, and the compositor's own view of its windows. The
// tool only talks to the compositor: over D-Bus (screenshots, scripting) and through the
// fake-input protocol on WAYLAND_DISPLAY (pointer, buttons, keys). It never touches the
// program under test.
//
//   kwin_tool seat              a pointer and keyboard on the compositor's seat until killed
//                               (KWin's virtual seat has none but the devices fake input
//                               makes, and loses them when such a client goes); kwin.sh runs
//                               one for the whole session, so programs see a steady seat;
//                               "seat: ready" once the compositor has taken the devices
//   kwin_tool shot OUT.png      the whole workspace at device resolution, as KWin composes it
//   kwin_tool move X Y          the pointer to (X, Y) in the compositor's logical coordinates
//   kwin_tool down | up         the left button pressed or let go where the pointer is
//   kwin_tool click X Y         move, press and let go
//   kwin_tool key NAME...       each NAME a key with optional modifiers, pressed and let go:
//                               Tab, shift+Tab, space, Return, ctrl+plus, alt+F4 (keysym
//                               names, found in the compositor's own keymap; a keysym on the
//                               shifted level is typed with Shift, as a user types it)
//   kwin_tool windows           the compositor's windows, bottom to top, one a line:
//                               "X Y W H ACTIVE TRANSIENT PID CAPTION", the frame in logical
//                               pixels, ACTIVE "active" or "-", TRANSIENT "transient" or "-"
//   kwin_tool close CAPTION     the compositor's close request to each window of that
//                               caption; exit code 3 when there is none
//   kwin_tool activate CAPTION  gives the window of that caption the focus; exit code 3
//                               when there is none
//
// Every failure is one line on standard error and a non-zero exit code: 2 for a wrong
// command line, 1 for anything the compositor or the session does not do.
#include <cairo.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The script file handed to KWin, removed however the tool ends.
std::string scriptFile;

[[noreturn]] void fail(const std::string& line) {
  if (!scriptFile.empty()) unlink(scriptFile.c_str());
  std::fprintf(stderr, "kwin_tool: %s\n", line.c_str());
  std::exit(1);
}

[[noreturn]] void usage(const std::string& line) {
  std::fprintf(stderr, "kwin_tool: %s (see the comment at the top of kwin_tool.cpp)\n",
               line.c_str());
  std::exit(2);
}

double number(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v))
    usage(std::string(what) + " is not a number: \"" + text + "\"");
  return v;
}

// ---- D-Bus ---------------------------------------------------------------------------------

GDBusConnection* sessionBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) fail(std::string("no D-Bus session bus: ") + error->message);
  return bus;
}

// Reads everything from `fd` until every write end is closed, for at most `seconds`.
struct PipeReader {
  int fd;
  std::vector<unsigned char> data;
  std::string error;
  void run(int seconds) {
    unsigned char chunk[65536];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      int ready = poll(&p, 1, seconds * 1000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        error = ready == 0
                    ? "no pixels came through the pipe within " + std::to_string(seconds) + " s"
                    : std::string("poll: ") + std::strerror(errno);
        return;
      }
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("reading the pipe: ") + std::strerror(errno);
        return;
      }
      if (n == 0) return;
      data.insert(data.end(), chunk, chunk + n);
    }
  }
};

guint32 resultNumber(GVariant* results, const char* key) {
  guint32 v = 0;
  if (!g_variant_lookup(results, key, "u", &v))
    fail(std::string("the screenshot's reply has no \"") + key + "\"");
  return v;
}

// One pixel of a raw row in KWin's (QImage's) format as cairo's premultiplied native-endian
// ARGB32. Formats: 4 RGB32, 5 ARGB32, 6 ARGB32 premultiplied (native-endian words), 16
// RGBX8888, 17 RGBA8888, 18 RGBA8888 premultiplied (bytes R, G, B, A).
bool toCairoPixel(guint32 format, const unsigned char* p, uint32_t* out) {
  uint32_t a, r, g, b;
  bool premultiplied;
  if (format == 4 || format == 5 || format == 6) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    a = format == 4 ? 255 : word >> 24;
    r = (word >> 16) & 0xff;
    g = (word >> 8) & 0xff;
    b = word & 0xff;
    premultiplied = format != 5;
  } else if (format == 16 || format == 17 || format == 18) {
    r = p[0];
    g = p[1];
    b = p[2];
    a = format == 16 ? 255 : p[3];
    premultiplied = format != 17;
  } else {
    return false;
  }
  if (!premultiplied && a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  *out = a << 24 | r << 16 | g << 8 | b;
  return true;
}

// CaptureWorkspace with the write end of a pipe: the reply says the format, size and stride,
// the pixels come on the pipe. Written as a PNG of exactly those pixels.
int shot(const char* path) {
  GDBusConnection* bus = sessionBus();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) fail(std::string("pipe: ") + std::strerror(errno));
  PipeReader reader{fds[0], {}, {}};
  std::thread readThread([&reader] { reader.run(20); });

  GUnixFDList* fdList = g_unix_fd_list_new();
  GError* error = nullptr;
  int handle = g_unix_fd_list_append(fdList, fds[1], &error);
  close(fds[1]);
  if (handle < 0) fail(std::string("passing the pipe: ") + error->message);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
      "CaptureWorkspace", g_variant_new("(a{sv}h)", &options, handle), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, 20000, fdList, nullptr, nullptr, &error);
  // The last write end but KWin's: the pipe ends when KWin has written and closed it.
  g_object_unref(fdList);
  readThread.join();
  close(fds[0]);
  if (!reply) fail(std::string("KWin's CaptureWorkspace failed: ") + error->message);
  if (!reader.error.empty()) fail("screenshot: " + reader.error);

  GVariant* results = g_variant_get_child_value(reply, 0);
  const gchar* type = nullptr;
  if (g_variant_lookup(results, "type", "&s", &type) && std::strcmp(type, "raw") != 0)
    fail(std::string("the screenshot came as \"") + type + "\", not raw pixels");
  guint32 width = resultNumber(results, "width");
  guint32 height = resultNumber(results, "height");
  guint32 stride = resultNumber(results, "stride");
  guint32 format = resultNumber(results, "format");
  if (width == 0 || height == 0 || width > 32768 || height > 32768 || stride < width * 4)
    fail("the screenshot's reply gives an impossible size: " + std::to_string(width) + " x " +
         std::to_string(height) + ", stride " + std::to_string(stride));
  if (reader.data.size() < static_cast<size_t>(stride) * height)
    fail("the screenshot's pipe gave " + std::to_string(reader.data.size()) + " bytes, expected " +
         std::to_string(static_cast<size_t>(stride) * height));

  bool opaque = format == 4 || format == 16;
  cairo_surface_t* surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                 static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    fail(std::string("no image of that size: ") +
         cairo_status_to_string(cairo_surface_status(surface)));
  cairo_surface_flush(surface);
  unsigned char* target = cairo_image_surface_get_data(surface);
  int targetStride = cairo_image_surface_get_stride(surface);
  for (guint32 y = 0; y < height; ++y) {
    const unsigned char* row = reader.data.data() + static_cast<size_t>(y) * stride;
    auto* out = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * targetStride);
    for (guint32 x = 0; x < width; ++x)
      if (!toCairoPixel(format, row + x * 4, &out[x]))
        fail("the screenshot's pixel format " + std::to_string(format) +
             " is not one this tool reads");
  }
  cairo_surface_mark_dirty(surface);
  cairo_status_t written = cairo_surface_write_to_png(surface, path);
  if (written != CAIRO_STATUS_SUCCESS)
    fail(std::string("cannot write ") + path + ": " + cairo_status_to_string(written));
  cairo_surface_destroy(surface);
  g_variant_unref(results);
  g_variant_unref(reply);
  g_object_unref(bus);
  return 0;
}

// ---- KWin's scripting ----------------------------------------------------------------------
// A script loaded into KWin sees its windows as the compositor does and can act on them; it
// answers through callDBus to this process, which offers one method for that.

const char* kReplyInterface = "org.qv.KWinTool";
const char* kReplyPath = "/org/qv/KWinTool";
const char* kReplyXml =
    "<node><interface name='org.qv.KWinTool'>"
    "<method name='Report'><arg type='s' name='text' direction='in'/></method>"
    "</interface></node>";

struct ScriptReply {
  GMainLoop* loop;
  std::string text;
  bool answered = false;
};

void onReport(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* reply = static_cast<ScriptReply*>(data);
  const gchar* text = nullptr;
  g_variant_get(parameters, "(&s)", &text);
  reply->text = text;
  reply->answered = true;
  g_dbus_method_invocation_return_value(invocation, nullptr);
  g_main_loop_quit(reply->loop);
}

gboolean onTimeout(gpointer data) {
  g_main_loop_quit(static_cast<ScriptReply*>(data)->loop);
  return G_SOURCE_REMOVE;
}

// Text as a JavaScript string literal, every character but letters and digits escaped.
std::string jsString(const std::string& text) {
  std::string out = "\"";
  gunichar2* units = g_utf8_to_utf16(text.c_str(), -1, nullptr, nullptr, nullptr);
  if (!units) usage("the caption is not valid UTF-8");
  for (gunichar2* u = units; *u; ++u) {
    if (*u < 128 && g_ascii_isalnum(static_cast<gchar>(*u))) {
      out += static_cast<char>(*u);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*u));
      out += escaped;
    }
  }
  g_free(units);
  return out + "\"";
}

GVariant* callKWin(GDBusConnection* bus, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const char* replyType) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.kde.KWin", path, interface, method, parameters,
                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!reply) fail(std::string("KWin's ") + interface + "." + method + ": " + error->message);
  return reply;
}

// Runs `body` in KWin with `report(text)` bound to the answer back here; returns that text.
std::string runScript(const std::string& body) {
  GDBusConnection* bus = sessionBus();
  ScriptReply reply{g_main_loop_new(nullptr, FALSE), {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kReplyXml, nullptr);
  static const GDBusInterfaceVTable vtable = {onReport, nullptr, nullptr, {}};
  GError* error = nullptr;
  guint object = g_dbus_connection_register_object(bus, kReplyPath, node->interfaces[0], &vtable,
                                                   &reply, nullptr, &error);
  if (object == 0) fail(std::string("cannot offer the script's answer: ") + error->message);

  std::string script = "function report(text) { callDBus(" +
                       jsString(g_dbus_connection_get_unique_name(bus)) + ", " +
                       jsString(kReplyPath) + ", " + jsString(kReplyInterface) +
                       ", \"Report\", String(text)); }\n" + body + "\n";
  char path[] = "/tmp/kwin_tool_XXXXXX.js";
  int fd = mkstemps(path, 3);
  if (fd < 0) fail(std::string("cannot write the script: ") + std::strerror(errno));
  scriptFile = path;
  bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(fd);
  if (!written) fail(std::string("cannot write the script ") + path);

  // A plugin name of this process alone: KWin refuses a second script of the same name.
  std::string plugin = "kwin_tool_" + std::to_string(getpid());
  GVariant* loaded = callKWin(bus, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                              g_variant_new("(ss)", path, plugin.c_str()), "(i)");
  gint32 id = -1;
  g_variant_get(loaded, "(i)", &id);
  g_variant_unref(loaded);
  if (id < 0) fail("KWin did not load the script " + std::string(path));
  // KWin 5.27 offers a loaded script at /ID; later versions at /Scripting/ScriptID.
  GError* runError = nullptr;
  GVariant* ran = nullptr;
  for (std::string scriptPath :
       {"/" + std::to_string(id), "/Scripting/Script" + std::to_string(id)}) {
    g_clear_error(&runError);
    ran = g_dbus_connection_call_sync(bus, "org.kde.KWin", scriptPath.c_str(),
                                      "org.kde.kwin.Script", "run", nullptr, nullptr,
                                      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &runError);
    if (ran) break;
  }
  if (!ran) fail(std::string("KWin did not run the script: ") + runError->message);
  g_variant_unref(ran);

  g_timeout_add_seconds(10, onTimeout, &reply);
  g_main_loop_run(reply.loop);
  g_variant_unref(callKWin(bus, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                           g_variant_new("(s)", plugin.c_str()), "(b)"));
  unlink(path);
  scriptFile.clear();
  if (!reply.answered) fail("KWin's script did not answer within 10 s");
  g_dbus_connection_unregister_object(bus, object);
  g_dbus_node_info_unref(node);
  g_main_loop_unref(reply.loop);
  g_object_unref(bus);
  return reply.text;
}

int listWindows() {
  std::string text = runScript(R"(
var windows = workspace.clientList();
windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
var lines = [];
for (var i = 0; i < windows.length; ++i) {
  var w = windows[i], g = w.frameGeometry;
  lines.push([g.x, g.y, g.width, g.height, w.active ? "active" : "-",
              w.transient ? "transient" : "-", w.pid,
              String(w.caption).replace(/\n/g, " ")].join(" "));
}
report(lines.join("\n"));)");
  if (!text.empty()) std::printf("%s\n", text.c_str());
  return 0;
}

// ACTION is JavaScript run on each window `w` of the caption.
int onCaption(const char* caption, const char* action) {
  std::string text = runScript("var caption = " + jsString(caption) + ", found = 0;\n" +
                               "var windows = workspace.clientList();\n"
                               "for (var i = 0; i < windows.length; ++i) {\n"
                               "  var w = windows[i];\n"
                               "  if (w.caption == caption) { ++found; " +
                               action +
                               " }\n"
                               "}\n"
                               "report(found);");
  if (text == "0") {
    std::fprintf(stderr, "kwin_tool: no window \"%s\" on the compositor\n", caption);
    return 3;
  }
  return 0;
}

// ---- fake input ----------------------------------------------------------------------------

struct Input {
  wl_display* display = nullptr;
  org_kde_kwin_fake_input* fake = nullptr;
  uint32_t fakeVersion = 0;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  uint32_t capabilities = 0;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* in = static_cast<Input*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
    in->fakeVersion = std::min<uint32_t>(version, 4);
    in->fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, in->fakeVersion));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !in->seat) {
    in->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) {
  static_cast<Input*>(data)->capabilities = capabilities;
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {onCapabilities, onSeatName};

void onKeymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
  auto* in = static_cast<Input*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      in->keymap =
          xkb_keymap_new_from_buffer(in->xkb, static_cast<const char*>(text), size - 1,
                                     XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(text, size);
    }
  }
  close(fd);
}
void onEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
const wl_keyboard_listener kKeyboardListener = {onKeymap, onEnter,     onLeave,
                                                onKey,    onModifiers, nullptr};

void roundtrip(Input& in) {
  if (wl_display_roundtrip(in.display) < 0)
    fail(std::string("the compositor's connection failed: ") + std::strerror(errno));
}

Input connectInput(bool needKeys) {
  Input in;
  in.display = wl_display_connect(nullptr);
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!in.display)
    fail(std::string("cannot reach the Wayland compositor ") + (name ? name : "wayland-0") + ": " +
         std::strerror(errno));
  wl_registry* registry = wl_display_get_registry(in.display);
  wl_registry_add_listener(registry, &kRegistryListener, &in);
  roundtrip(in);
  if (!in.fake) fail("the compositor offers no org_kde_kwin_fake_input (is it KWin?)");
  uint32_t need = needKeys ? 4 : 3;
  if (in.fakeVersion < need)
    fail("the compositor's org_kde_kwin_fake_input is version " + std::to_string(in.fakeVersion) +
         ", " + std::to_string(need) + " is needed");
  org_kde_kwin_fake_input_authenticate(in.fake, "kwin_tool", "end-to-end tests");
  if (needKeys) {
    if (!in.seat) fail("the compositor offers no seat, so no keymap");
    wl_seat_add_listener(in.seat, &kSeatListener, &in);
    roundtrip(in);
    if (!(in.capabilities & WL_SEAT_CAPABILITY_KEYBOARD))
      fail("the compositor's seat has no keyboard, so no keymap");
    in.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    in.keyboard = wl_seat_get_keyboard(in.seat);
    wl_keyboard_add_listener(in.keyboard, &kKeyboardListener, &in);
    roundtrip(in);
    if (!in.keymap) fail("the compositor's keymap could not be read");
  }
  return in;
}

void pointerTo(Input& in, double x, double y) {
  org_kde_kwin_fake_input_pointer_motion_absolute(in.fake, wl_fixed_from_double(x),
                                                  wl_fixed_from_double(y));
}

void button(Input& in, bool pressed) {
  org_kde_kwin_fake_input_button(
      in.fake, BTN_LEFT,
      pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
}

struct KeyStroke {
  std::vector<uint32_t> modifiers;  // evdev codes, pressed in this order
  uint32_t key;                     // evdev code
};

// The evdev code of a key whose level 0 (else level 1, with Shift) gives the keysym.
bool findKey(xkb_keymap* keymap, xkb_keysym_t sym, uint32_t* code, bool* shifted) {
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap);
         ++kc) {
      if (kc < 8 || xkb_keymap_num_levels_for_key(keymap, kc, 0) <= level) continue;
      const xkb_keysym_t* syms = nullptr;
      int n = xkb_keymap_key_get_syms_by_level(keymap, kc, 0, level, &syms);
      for (int i = 0; i < n; ++i)
        if (syms[i] == sym) {
          *code = kc - 8;
          *shifted = level == 1;
          return true;
        }
    }
  }
  return false;
}

KeyStroke parseKey(xkb_keymap* keymap, const std::string& chord) {
  KeyStroke stroke{};
  size_t start = 0;
  for (;;) {
    size_t plus = chord.find('+', start);
    // "ctrl+plus" and "+" itself: a '+' at the end is the key, not a separator.
    if (plus == std::string::npos || plus + 1 == chord.size()) break;
    std::string mod = chord.substr(start, plus - start);
    for (char& ch : mod) ch = g_ascii_tolower(ch);
    if (mod == "shift") {
      stroke.modifiers.push_back(KEY_LEFTSHIFT);
    } else if (mod == "ctrl" || mod == "control") {
      stroke.modifiers.push_back(KEY_LEFTCTRL);
    } else if (mod == "alt") {
      stroke.modifiers.push_back(KEY_LEFTALT);
    } else if (mod == "super" || mod == "meta") {
      stroke.modifiers.push_back(KEY_LEFTMETA);
    } else {
      usage("unknown modifier \"" + mod + "\" in \"" + chord + "\"");
    }
    start = plus + 1;
  }
  std::string name = chord.substr(start);
  if (name.empty()) usage("no key in \"" + chord + "\"");
  xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (sym == XKB_KEY_NoSymbol)
    sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (sym == XKB_KEY_NoSymbol) usage("no key is named \"" + name + "\"");
  bool shifted = false;
  if (!findKey(keymap, sym, &stroke.key, &shifted))
    fail("the compositor's keymap has no key for \"" + name + "\"");
  if (shifted) stroke.modifiers.push_back(KEY_LEFTSHIFT);
  return stroke;
}

void press(Input& in, uint32_t code, bool pressed) {
  org_kde_kwin_fake_input_keyboard_key(
      in.fake, code, pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) usage("no command");
  const std::string& command = args[0];
  auto want = [&](size_t n) {
    if (args.size() != n + 1)
      usage(command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  };

  if (command == "shot") {
    want(1);
    return shot(argv[2]);
  }
  if (command == "windows") {
    want(0);
    return listWindows();
  }
  if (command == "close") {
    want(1);
    return onCaption(argv[2], "w.closeWindow();");
  }
  if (command == "activate") {
    want(1);
    return onCaption(argv[2], "workspace.activeClient = w;");
  }

  if (command == "seat") {
    want(0);
    Input in = connectInput(false);
    roundtrip(in);
    std::printf("seat: ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(in.display) >= 0) {
    }
    fail(std::string("the compositor's connection ended: ") + std::strerror(errno));
  }
  if (command == "move" || command == "click") {
    want(2);
    double x = number(argv[2], "X"), y = number(argv[3], "Y");
    Input in = connectInput(false);
    pointerTo(in, x, y);
    if (command == "click") {
      // The motion reaches the program before the press: one roundtrip apart.
      roundtrip(in);
      button(in, true);
      roundtrip(in);
      button(in, false);
    }
    roundtrip(in);
  } else if (command == "down" || command == "up") {
    want(0);
    Input in = connectInput(false);
    button(in, command == "down");
    roundtrip(in);
  } else if (command == "key") {
    if (args.size() < 2) usage("key takes one or more key names");
    Input in = connectInput(true);
    std::vector<KeyStroke> strokes;
    for (size_t i = 1; i < args.size(); ++i) strokes.push_back(parseKey(in.keymap, args[i]));
    for (const KeyStroke& s : strokes) {
      for (uint32_t m : s.modifiers) press(in, m, true);
      press(in, s.key, true);
      roundtrip(in);
      press(in, s.key, false);
      for (auto m = s.modifiers.rbegin(); m != s.modifiers.rend(); ++m) press(in, *m, false);
      roundtrip(in);
    }
  } else {
    usage("unknown command \"" + command + "\"");
  }
  return 0;
}
