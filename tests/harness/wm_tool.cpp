// What the end-to-end scripts need of the X server beyond xdotool and xprop:
//
//   wm_tool close WINDOW        the window manager's close request (WM_DELETE_WINDOW), as a
//                               close button sends it; exit code 3 when the window is gone
//   wm_tool frame WINDOW        "X Y W H": the window's frame on the screen (the client area
//                               when no window manager adds one)
//   wm_tool workarea            "X Y W H": _NET_WORKAREA, else the whole screen
//   wm_tool above A B           exit code 0 when A lies above B in the stacking order
//   wm_tool window NAME X Y W H a plain window that stays mapped until the tool is killed
//   wm_tool panel HEIGHT        a dock along the bottom edge that reserves HEIGHT pixels
//   wm_tool destroy WINDOW      destroys the window as another client may (XDestroyWindow);
//                               exit code 3 when it was gone already
//   wm_tool first-frame NAME START-NS X Y RRGGBB
//                               waits (up to 20 s) for a window named NAME whose pixel
//                               (X, Y) has the colour; prints the milliseconds since
//                               START-NS (CLOCK_REALTIME, as `date +%s%N` gives it)
//   wm_tool first-area WINDOW START-NS RRGGBB COUNT
//                               the same for at least COUNT pixels of the colour anywhere
//                               in WINDOW (a nested compositor's window, where the client's
//                               window lies wherever the compositor put it)
//
// A window named on the command line may be gone by the time the tool reaches it. The
// tool's own X errors are caught and turned into its exit code, never printed as X errors,
// so that they cannot be mistaken for the program's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int xErrors = 0;
int onError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

Display* d = nullptr;

Atom atom(const char* name) { return XInternAtom(d, name, False); }

Window parseWindow(const char* s) { return static_cast<Window>(std::strtoul(s, nullptr, 0)); }

// The child of the root that holds `w` (its frame under a window manager); 0 when gone.
Window topOf(Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

bool cardinals(Window w, const char* name, long* out, unsigned long want) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = XGetWindowProperty(d, w, atom(name), 0, static_cast<long>(want), False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count >= want;
  if (ok)
    for (unsigned long i = 0; i < want; ++i) out[i] = reinterpret_cast<long*>(data)[i];
  if (data) XFree(data);
  return ok;
}

int closeWindow(Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = atom("WM_PROTOCOLS");
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
  if (xErrors) {
    std::printf("wm_tool: window 0x%lx is gone\n", w);
    return 3;
  }
  return 0;
}

int frame(Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return 3;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  long ext[4] = {0, 0, 0, 0};  // left, right, top, bottom
  cardinals(w, "_NET_FRAME_EXTENTS", ext, 4);
  XSync(d, False);
  if (xErrors) return 3;
  std::printf("%ld %ld %ld %ld\n", x - ext[0], y - ext[2], a.width + ext[0] + ext[1],
              a.height + ext[2] + ext[3]);
  return 0;
}

int workArea() {
  long area[4];
  if (!cardinals(DefaultRootWindow(d), "_NET_WORKAREA", area, 4)) {
    area[0] = area[1] = 0;
    area[2] = DisplayWidth(d, DefaultScreen(d));
    area[3] = DisplayHeight(d, DefaultScreen(d));
  }
  std::printf("%ld %ld %ld %ld\n", area[0], area[1], area[2], area[3]);
  return 0;
}

int above(Window a, Window b) {
  Window ta = topOf(a), tb = topOf(b);
  if (!ta || !tb) return 3;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 3;
  int ia = -1, ib = -1;  // bottom to top
  for (unsigned i = 0; i < n; ++i) {
    if (children[i] == ta) ia = static_cast<int>(i);
    if (children[i] == tb) ib = static_cast<int>(i);
  }
  if (children) XFree(children);
  if (ia < 0 || ib < 0) return 3;
  return ia > ib ? 0 : 1;
}

volatile std::sig_atomic_t stop = 0;
void onSignal(int) { stop = 1; }

// Keeps a window up until the tool is killed.
int stay(Window w) {
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  XMapWindow(d, w);
  XSync(d, False);
  std::printf("0x%lx\n", w);
  std::fflush(stdout);
  while (!stop) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    usleep(20000);
  }
  return 0;
}

int window(const char* name, int x, int y, int w, int h) {
  XSetWindowAttributes attrs{};
  attrs.background_pixel = WhitePixel(d, DefaultScreen(d));
  Window win = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel, &attrs);
  XStoreName(d, win, name);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x, hints.y = y, hints.width = w, hints.height = h;
  XSetWMNormalHints(d, win, &hints);
  return stay(win);
}

int panel(int height) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(d, DefaultScreen(d));
  Window win = XCreateWindow(d, DefaultRootWindow(d), 0, sh - height, sw, height, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel, &attrs);
  XStoreName(d, win, "wm_tool panel");
  Atom dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  XChangeProperty(d, win, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each edge's span.
  long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, sw - 1};
  XChangeProperty(d, win, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XChangeProperty(d, win, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  return stay(win);
}

int usage() {
  std::fprintf(stderr,
               "usage: wm_tool close WINDOW | frame WINDOW | workarea | above A B |\n"
               "               window NAME X Y W H | panel HEIGHT |\n"
               "               destroy WINDOW |\n"
               "               first-frame NAME START-NS X Y RRGGBB\n"
               "               first-area WINDOW START-NS RRGGBB COUNT\n");
  return 2;
}

// A window named `name` among the root's descendants (depth first), or 0.
Window findNamed(Window w, const char* name) {
  char* got = nullptr;
  if (XFetchName(d, w, &got) && got) {
    const bool match = std::strcmp(got, name) == 0;
    XFree(got);
    if (match) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findNamed(children[i], name);
  if (children) XFree(children);
  return found;
}

double nowNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

int firstFrame(const char* name, double startNs, int x, int y, unsigned long rgb) {
  const double limit = nowNs() + 20e9;
  Window w = 0;
  while (nowNs() < limit) {
    if (!w) w = findNamed(DefaultRootWindow(d), name);
    if (w) {
      xErrors = 0;
      XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
      XSync(d, False);
      if (image) {
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        if (pixel == rgb) {
          std::printf("%.1f\n", (nowNs() - startNs) / 1e6);
          return 0;
        }
      }
    }
    usleep(200);
  }
  return 1;
}

int firstArea(Window w, double startNs, unsigned long rgb, long count) {
  const double limit = nowNs() + 20e9;
  while (nowNs() < limit) {
    XWindowAttributes a;
    xErrors = 0;
    if (!XGetWindowAttributes(d, w, &a)) return 3;
    XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    XSync(d, False);
    if (image) {
      long found = 0;
      for (int y = 0; y < image->height && found < count; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
        if (image->bits_per_pixel != 32) break;
        for (int x = 0; x < image->width; ++x) found += (row[x] & 0xffffff) == rgb;
      }
      XDestroyImage(image);
      if (found >= count) {
        std::printf("%.1f\n", (nowNs() - startNs) / 1e6);
        return 0;
      }
    }
    usleep(200);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "wm_tool: no display\n");
    return 1;
  }
  XSetErrorHandler(onError);
  const std::string cmd = argv[1];
  int code = 2;
  if (cmd == "close" && argc == 3)
    code = closeWindow(parseWindow(argv[2]));
  else if (cmd == "frame" && argc == 3)
    code = frame(parseWindow(argv[2]));
  else if (cmd == "workarea" && argc == 2)
    code = workArea();
  else if (cmd == "above" && argc == 4)
    code = above(parseWindow(argv[2]), parseWindow(argv[3]));
  else if (cmd == "window" && argc == 7)
    code = window(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                  std::atoi(argv[6]));
  else if (cmd == "destroy" && argc == 3) {
    XDestroyWindow(d, parseWindow(argv[2]));
    XSync(d, False);
    code = xErrors ? 3 : 0;
  } else if (cmd == "panel" && argc == 3)
    code = panel(std::atoi(argv[2]));
  else if (cmd == "first-frame" && argc == 7)
    code = firstFrame(argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      std::strtoul(argv[6], nullptr, 16));
  else if (cmd == "first-area" && argc == 6)
    code = firstArea(parseWindow(argv[2]), std::atof(argv[3]), std::strtoul(argv[4], nullptr, 16),
                     std::atol(argv[5]));
  else
    code = usage();
  XCloseDisplay(d);
  return code;
}
