// Draws the program's icon with the program's own controls, headless: a dialog whose
// drawing area holds a rounded magenta ShadowButton, as the gallery's "Color" button, with
// the caption "Qv" and its drop shadow, shown as the pointer rests on it. The corners
// outside the button's body are made transparent.
//
//   make_icons OUTPUT_DIR SIZE...   writes OUTPUT_DIR/SIZExSIZE.png for each size
//
// Each size is drawn afresh at its own pixels (fonts and bevels at that size), not scaled.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/rgb.h"
#include "controls/ShadowButton.h"
#include "platform/backend/select.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"

namespace {

std::string outputDir;
std::vector<int> sizes;

qv::Value at(double x, double y) { return qv::Value::array({x, y}); }

// The button's body is a rounded box: everything outside a rounded square with the same
// corner radius becomes transparent, so that the icon has no square backdrop.
bool writeRounded(cairo_surface_t* picture, int size, double radius, const std::string& path) {
  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(icon);
  const double r = radius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, size - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, size - r, size - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, size - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(icon, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(icon);
  if (!ok) std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
  return ok;
}

bool drawIcon(int size) {
  const double n = size;
  auto dialog = qv::New<qv::QvpDialog>(nullptr, nullptr, at(0, 0), at(n, n));
  dialog->title = "icon";
  dialog->Create();
  auto area = dialog->DrawingArea();
  area->SetColorBG(qv::rgbColour(255, 255, 255));

  auto button = qv::New<qv::ShadowButton>(area, nullptr, at(0, 0), at(n, n));
  button->Caption = "Qv";
  button->ColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorBG = qv::rgbColour(255, 0, 255);
  button->HoverColorFG = qv::rgbColour(255, 255, 255);
  button->Depth = std::round(n / 24);
  button->nRadius = std::round(n / 6);
  button->Create();
  // Points at 96 pixels per inch: the caption's capitals take about half the icon.
  button->setFontCompoundName(std::to_string(static_cast<int>(n * 0.42)) + ".Arial Bold");
  dialog->Show();
  qv::dispatchPending();
  // The hover look: the caption in white with its shadow, as under the pointer.
  button->Motion(at(n / 2, n / 2));
  qv::dispatchPending();

  cairo_surface_t* picture = qv::backBufferOf(*dialog);
  const std::string path =
      outputDir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
  const bool ok = picture && writeRounded(picture, size, button->nRadius, path);
  dialog->Destroy();
  return ok;
}

qv::Value drawIcons() {
  for (int size : sizes) {
    if (!drawIcon(size)) {
      qv::ERRORLEVEL(1);
      break;
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_DIR SIZE...\n");
    return 2;
  }
  outputDir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icons: a size of 16 to 1024 pixels, not \"%s\"\n", argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  qv::setBackend(qv::makeDefaultBackend(/*forceHeadless=*/true));
  qv::Roles roles;
  roles.main = drawIcons;
  const int code = qv::startProgram(roles);
  qv::setBackend(nullptr);
  return code;
}
