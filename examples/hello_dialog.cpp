// A dialog of our own with three of the controls: a ShadowButton that turns the background
// from teal to orange and back, an ActiveText that shows a box when clicked, and an
// ActiveText that closes the dialog.
//
//   hello_dialog                 a real window (headless when there is no display)
//   hello_dialog --shot FILE.png the dialog as first shown, written headless; then it ends
#include <cstdio>
#include <memory>
#include <string>

#include "qvcontrols.h"

namespace {

std::string shotFile;  // --shot: write the picture and end instead of waiting for input

qv::Value at(double x, double y) { return qv::Value::array({x, y}); }

qv::Value helloDialog() {
  auto dialog = qv::New<qv::QvpDialog>(nullptr, nullptr, at(100, 100), at(320, 200));
  dialog->title = "Hello, controls";
  dialog->Create();
  auto area = dialog->DrawingArea();
  const double teal = qv::rgbColour(0, 128, 128);
  const double orange = qv::rgbColour(255, 140, 0);
  area->SetColorBG(teal);

  // Captions, colours and callbacks are read by Create, so they are set before it; the
  // font needs the control's presentation space, which Create makes, so it comes after.
  auto button = qv::New<qv::ShadowButton>(area, nullptr, at(20, 20), at(140, 44));
  button->Caption = "Swap colour";
  button->ColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorFG = qv::rgbColour(0, 0, 0);
  bool isTeal = true;
  // A control calls its callback with NIL, NIL and itself.
  button->Activate = qv::Value::callback([&](std::vector<qv::Value>&) {
    isTeal = !isTeal;
    area->SetColorBG(isTeal ? teal : orange);
    return qv::Value();
  });
  button->Create();
  button->setFontCompoundName("14.Arial Bold");

  auto text = qv::New<qv::ActiveText>(area, nullptr, at(20, 120));
  text->Caption = "Click me";
  text->Activate = qv::Value::callback(
      [](std::vector<qv::Value>&) { return qv::MSGBOX("Hello from the ActiveText"); });
  text->Create();
  text->setFontCompoundName("20.Arial");

  auto close = qv::New<qv::ActiveText>(area, nullptr, at(200, 30));
  close->Caption = "Close";
  // Held weakly: the dialog owns its controls and their callbacks.
  close->Activate = qv::Value::callback([weak = std::weak_ptr(dialog)](std::vector<qv::Value>&) {
    qv::closeDialog(weak.lock());
    return qv::Value();
  });
  close->Create();
  close->setFontCompoundName("16.Arial");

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
    qv::runDialog(dialog);  // until the dialog is closed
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
  auto backend = qv::makeDefaultBackend(!shotFile.empty(), &why);
  if (!backend) {
    std::fprintf(stderr, "hello_dialog: %s\n", why.c_str());
    return 1;
  }
  qv::setBackend(std::move(backend));
  // Screen readers see the window when the desktop has a session bus.
  std::unique_ptr<qv::a11y::Bridge> access;
  if (shotFile.empty()) access = qv::a11y::startBridge("hello_dialog");
  // Runtime errors go to the standard handler: its dialog, and the error log on request.
  qv::Roles roles;
  roles.errorSys = qv::ErrorSys;
  roles.main = helloDialog;
  const int code = qv::startProgram(roles);
  access.reset();
  qv::setBackend(nullptr);
  return code;
}
