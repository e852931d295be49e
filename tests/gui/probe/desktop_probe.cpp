// A small program for the end-to-end tests of the window layer on a desktop (tests/e2e/
// desktop.sh): it runs through the platform's start operation with an exit procedure that
// says when it ran, and opens a dialog "Desktop probe" (320 x 200 at {0, 0}) with
//   - a hover field (columns 20-119, rows 20-79): on entering it asks for the mouse
//     capture and prints the answer; a motion outside while it hovers prints where;
//   - a box field (columns 200-299, rows 20-79): a click opens the box "Probe box".
// Arguments: --no-sysmenu (the dialog has no close command), --box (the box opens at once),
// --x-error (a window "Short-lived" is opened and closed, then the probe sends it an event
// through SDL's connection: an X protocol error about a closed window, which the program
// is to survive).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/sdl.h"
#include "platform/backend/select.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/window.h"
#include "platform/runtime/runtime.h"

// Last: Xlib's macros and its Window type would otherwise reach the platform's headers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using namespace qv;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class HoverField : public QvpStatic {
 public:
  bool hovering = false;
  void Motion(const Value& aPos) override {
    const double x = aPos.element(1).number(), y = aPos.element(2).number();
    const Size s = CurrentSize();
    const bool inside = x > 0 && y > 0 && x < s.w && y < s.h;
    if (inside && !hovering) {
      hovering = true;
      say(std::string("hover: capture ") + (CaptureMouse(true) ? "1" : "0"));
    } else if (!inside && hovering) {
      hovering = false;
      CaptureMouse(false);
      char line[64];
      std::snprintf(line, sizeof line, "hover: left at %g %g", x, y);
      say(line);
    }
  }
};

class BoxField : public QvpStatic {
 public:
  void lbUp(const Value&) override {
    const Value r = CONFIRMBOX(SetParent(), "The probe's box", "Probe box", box::kOkCancel,
                               box::kIconInformation);
    say("box result: " + std::to_string(static_cast<int>(r.number())));
  }
};

bool sysmenu = true;
bool boxAtOnce = false;
bool provokeXError = false;

// Sends a client message to a window after it was closed, as a late wake-up would.
void sendToClosedWindow() {
  auto shortLived =
      New<QvpDialog>(nullptr, nullptr, Value::array({400, 0}), Value::array({100, 50}));
  shortLived->title = "Short-lived";
  shortLived->Create();
  shortLived->Show();
  auto* sdl = dynamic_cast<SdlBackend*>(&backend());
  SDL_Window* w = sdl ? sdl->nativeWindow(*shortLived) : nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window gone = info.info.x11.window;
  shortLived->Destroy();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 8;
  XSendEvent(display, gone, False, NoEventMask, &e);
  XSync(display, False);
  say("sent to a closed window");
}

Value probeMain() {
  auto dlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({320, 200}));
  dlg->title = "Desktop probe";
  dlg->Sysmenu = sysmenu;
  dlg->Create();
  dlg->DrawingArea()->SetColorBG(16777216.0 + 255 * 256);
  auto hover = New<HoverField>(dlg->DrawingArea(), nullptr, Value::array({20, 120}),
                               Value::array({100, 60}));
  hover->Create();
  hover->SetColorBG(16777216.0 + 255 * 65536);
  auto boxField =
      New<BoxField>(dlg->DrawingArea(), nullptr, Value::array({200, 120}), Value::array({100, 60}));
  boxField->Create();
  boxField->SetColorBG(16777216.0 + 255);
  dlg->Show();
  SETAPPFOCUS(dlg);
  say("ready");
  if (provokeXError) sendToClosedWindow();
  if (boxAtOnce) boxField->lbUp(Value::array({1, 1}));

  int code = 0;
  while (code != event::kClose) {
    Value mp1, mp2;
    ObjectPtr target;
    code = APPEVENT(mp1, mp2, target);
    if (!target) break;
    std::static_pointer_cast<qv::Window>(target)->handleEvent(code, mp1, mp2);
  }
  say("closed");
  dlg->Destroy();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--no-sysmenu"))
      sysmenu = false;
    else if (!std::strcmp(argv[i], "--box"))
      boxAtOnce = true;
    else if (!std::strcmp(argv[i], "--x-error"))
      provokeXError = true;
  }
  std::string why;
  auto b = makeDefaultBackend(false, &why);
  if (!b) {
    std::fprintf(stderr, "desktop_probe: %s\n", why.c_str());
    return 1;
  }
  const bool headless = b->headless();
  setBackend(std::move(b));
  say("backend: " + why);
  if (headless) return 3;
  setAppType(kAppTypeGui);
  Roles roles;
  roles.main = probeMain;
  roles.registerExit = [] { addExitProcedure([] { say("exit procedures ran"); }); };
  const int code = startProgram(roles);
  setBackend(nullptr);
  return code;
}
