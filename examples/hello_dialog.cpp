// A dialog of our own with two of the controls: a ShadowButton that turns the background
// from teal to orange and back, and an ActiveText that shows a box when clicked.
//
//   hello_dialog                 a real window (headless when there is no display)
//   hello_dialog --shot FILE.png the dialog as first shown, written headless; then it ends
#include <cstdio>
#include <memory>
#include <string>

#include "colour/rgb.h"
#include "controls/ActiveText.h"
#include "controls/ShadowButton.h"
#include "errors/ErrorSys.h"
#include "platform/backend/select.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/window.h"
#include "platform/runtime/runtime.h"

namespace {

std::string shotFile;  // --shot: write the picture and end instead of waiting for input

qv::Value at(double x, double y) { return qv::Value::array({x, y}); }

qv::Value runDialog() {
  auto dialog = qv::New<qv::QvpDialog>(nullptr, nullptr, at(100, 100), at(320, 200));
  dialog->title = "Hello, controls";
  dialog->Create();
  auto area = dialog->DrawingArea();
  const double teal = qv::rgbColour(0, 128, 128);
  const double orange = qv::rgbColour(255, 140, 0);
  area->SetColorBG(teal);

  // Captions, colours and callbacks are set before Create, the font after it.
  auto button = qv::New<qv::ShadowButton>(area, nullptr, at(20, 20), at(140, 44));
  button->Caption = "Swap colour";
  button->ColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorFG = qv::rgbColour(0, 0, 0);
  button->Create();
  button->setFontCompoundName("14.Arial Bold");
  bool isTeal = true;
  button->Activate = qv::Value::callback([&](std::vector<qv::Value>&) {
    isTeal = !isTeal;
    area->SetColorBG(isTeal ? teal : orange);
    return qv::Value();
  });

  auto text = qv::New<qv::ActiveText>(area, nullptr, at(20, 120));
  text->Caption = "Click me";
  text->Activate = qv::Value::callback(
      [](std::vector<qv::Value>&) { return qv::MSGBOX("Hello from the ActiveText"); });
  text->Create();
  text->setFontCompoundName("20.Arial");

  dialog->Show();
  qv::SETAPPFOCUS(dialog);

  if (!shotFile.empty()) {
    qv::dispatchPending();
    std::string why;
    if (!qv::writeWindowPng(*dialog, shotFile, &why)) {
      std::fprintf(stderr, "hello_dialog: cannot write %s: %s\n", shotFile.c_str(), why.c_str());
      qv::ERRORLEVEL(1);
    }
  } else {
    // The event loop: every event goes to its window until the dialog is asked to close.
    qv::Value mp1, mp2;
    qv::ObjectPtr target;
    int event = qv::event::kNone;
    while (event != qv::event::kClose) {
      event = qv::APPEVENT(mp1, mp2, target);
      auto window = std::dynamic_pointer_cast<qv::Window>(target);
      if (!window && event == qv::event::kNone) break;  // nothing can come any more
      if (window) window->handleEvent(event, mp1, mp2);
    }
  }
  dialog->Destroy();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--shot") {
    shotFile = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: hello_dialog [--shot FILE.png]\n");
    return 2;
  }
  std::string why;
  qv::setBackend(qv::makeDefaultBackend(!shotFile.empty(), &why));
  // Runtime errors go to the standard handler: its dialog, and the error log on request.
  qv::Roles roles;
  roles.errorSys = qv::ErrorSys;
  roles.main = runDialog;
  const int code = qv::startProgram(roles);
  qv::setBackend(nullptr);
  return code;
}
