// The box window: layout, painting, and the keys and clicks that answer a box.
#include "platform/gui/box_window.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/draw/snap.h"
#include "platform/draw/text_context.h"
#include "platform/gui/access.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/keys.h"
#include "platform/gui/present.h"
#include "platform/gui/state.h"
#include "platform/gui/toplevel_detail.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/runtime.h"

namespace qv::box_detail {

// ";" and carriage returns (with or without a line feed) and line feeds break lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ';' || c == '\n') {
      lines.emplace_back();
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 14;
constexpr int kButtonH = 26;
constexpr int kButtonMinW = 80;
constexpr int kButtonGap = 8;
// Room a title bar takes beside its text: the window's icon and three buttons, with gaps.
constexpr int kTitleBarExtras = 128;
constexpr int kFontPx = 13;  // 10 points at 96 pixels per inch

PangoFontDescription* boxFont(bool bold = false) {
  PangoFontDescription* d = pango_font_description_from_string("Liberation Sans, Sans");
  pango_font_description_set_absolute_size(d, kFontPx * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  return d;
}

// Layouts come from the program's one text context, so that boxes measure text as
// everything else does.
PangoLayout* makeLayout(const std::string& text, int wrapWidth, bool bold = false) {
  PangoLayout* layout = pango_layout_new(textContext());
  PangoFontDescription* d = boxFont(bold);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  if (wrapWidth > 0) {
    pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

bool BoxWindow::open(Point centre, Size screen, Window* owner) {
  lines = splitLines(request.text);
  int wrap = std::max(200, static_cast<int>(screen.w * 0.8) - 2 * kMargin - kIconSize);
  int textW = 0, textH = 0;
  for (auto& line : lines) {
    PangoLayout* l = makeLayout(line.empty() ? " " : line, wrap);
    int w, h;
    pango_layout_get_pixel_size(l, &w, &h);
    textW = std::max(textW, w);
    textH += h;
    g_object_unref(l);
  }
  buttonW_ = kButtonMinW;
  for (auto& b : request.buttons) {
    PangoLayout* l = makeLayout(b.label, 0);
    int w, h;
    pango_layout_get_pixel_size(l, &w, &h);
    buttonW_ = std::max(buttonW_, w + 24);
    g_object_unref(l);
  }
  int n = static_cast<int>(request.buttons.size());
  int buttonsW = n * buttonW_ + (n - 1) * kButtonGap;
  int iconW = request.icon ? kIconSize + kIconGap : 0;
  // The title bar shows the whole title: its text (measured in the bold face title bars
  // use) beside room for the window manager's icon and buttons, up to most of the screen.
  int titleW = 0, titleH = 0;
  PangoLayout* title = makeLayout(request.title, 0, true);
  pango_layout_get_pixel_size(title, &titleW, &titleH);
  g_object_unref(title);
  const int titleRoom =
      std::min(titleW + kTitleBarExtras, std::max(240, static_cast<int>(screen.w * 0.8)));
  int width = std::max({2 * kMargin + iconW + textW, 2 * kMargin + buttonsW, 240, titleRoom});
  int bodyH = std::max(textH, request.icon ? kIconSize : 0);
  int height = kMargin + bodyH + 20 + kButtonH + kMargin;
  textH_ = textH;
  bodyH_ = bodyH;

  const Point pos{std::max(0.0, std::round(centre.x - width / 2.0)),
                  std::max(0.0, std::round(centre.y - height / 2.0))};
  if (!gui_detail::makeTopLevel(*this, request.title, pos, Size{double(width), double(height)},
                                true))
    return false;
  // A box without a way out (Yes/No) offers no close command either.
  backend().setCloseCommand(*this, request.escapeResult.has_value());
  if (owner) backend().setModalFor(*this, *owner);
  backend().showWindow(*this, true);
  accessChanged(*this, AccessChange::Shown);
  postPaint(gui_detail::sharedOf(this));
  return true;
}

void BoxWindow::Paint() {
  cairo_surface_t* s = backBufferOf(*this);
  if (!s) return;
  // Logical pixels: at scale 2 the buffer's device scale draws everything at twice the size.
  const DeviceRect whole = bufferRect(s);
  const int width = whole.w, height = whole.h;
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
  cairo_paint(cr);

  int textX = kMargin;
  if (request.icon) {
    paintIcon(cr, kMargin, kMargin);
    textX += kIconSize + kIconGap;
  }
  int y = kMargin + std::max(0, (bodyH_ - textH_) / 2);
  cairo_set_source_rgb(cr, 0, 0, 0);
  int wrap = std::max(200, width - textX - kMargin);
  for (auto& line : lines) {
    PangoLayout* l = makeLayout(line.empty() ? " " : line, wrap);
    int w, h;
    pango_layout_get_pixel_size(l, &w, &h);
    cairo_move_to(cr, textX, y);
    pango_cairo_show_layout(cr, l);
    g_object_unref(l);
    y += h;
  }

  for (int i = 0; i < static_cast<int>(request.buttons.size()); ++i) paintButton(cr, i);
  cairo_destroy(cr);
  gui_detail::markDirty(*this, DeviceRect{0, 0, width, height});
}

DeviceRect BoxWindow::buttonRect(int i) const {
  auto& impl = WindowNode::of(*this);
  int width = static_cast<int>(impl.size.w), height = static_cast<int>(impl.size.h);
  int n = static_cast<int>(request.buttons.size());
  int total = n * buttonW_ + (n - 1) * kButtonGap;
  int x0 = (width - total) / 2;
  return DeviceRect{x0 + i * (buttonW_ + kButtonGap), height - kMargin - kButtonH, buttonW_,
                    kButtonH};
}

int BoxWindow::buttonAt(int col, int row) const {
  for (int i = 0; i < static_cast<int>(request.buttons.size()); ++i) {
    DeviceRect r = buttonRect(i);
    if (col >= r.x && col < r.x + r.w && row >= r.y && row < r.y + r.h) return i;
  }
  return -1;
}

void BoxWindow::finish(int code) {
  done = true;
  result = code;
}

void BoxWindow::handleEvent(int nEvent, const Value& mp1, const Value& mp2, CallSite where) {
  calledFrom(where, __func__);
  if (done) return;
  int n = static_cast<int>(request.buttons.size());
  switch (nEvent) {
    case event::kKeyboard: {
      int k = static_cast<int>(mp1.number());
      // A key held down (from an earlier box, or auto-repeating) answers nothing: only
      // a fresh press does.
      const bool held = mp2.isLogical() && mp2.logical();
      if (held && (k == key::kEnter || k == key::kEscape || k == key::kSpace)) return;
      if (k == key::kSpace) {
        // Space presses the focused button; letting it go answers (kKeyUp).
        pressed = focus;
        Paint();
      } else if (k == key::kEnter) {
        finish(request.buttons[focus].result);
      } else if (k == key::kEscape) {
        if (request.escapeResult) finish(*request.escapeResult);
      } else if (k == key::kTab || k == key::kRight || k == key::kDown) {
        focus = (focus + 1) % n;
        Paint();
      } else if (k == key::kLeft || k == key::kUp) {
        focus = (focus + n - 1) % n;
        Paint();
      }
      return;
    }
    case event::kKeyUp: {
      if (static_cast<int>(mp1.number()) != key::kSpace || pressed < 0) return;
      // Only the button Space pressed answers; moving the focus meanwhile lets it go.
      const int was = pressed;
      pressed = -1;
      if (was == focus)
        finish(request.buttons[was].result);
      else
        Paint();
      return;
    }
    case event::kLbDown:
    case event::kLbUp: {
      // mp1 is y-up in the box's own coordinates; buttons are laid out in device pixels.
      const DevicePixel at =
          WindowNode::of(*this).toDevice(Point{mp1.element(1).number(), mp1.element(2).number()});
      int hit = buttonAt(at.col, at.row);
      if (nEvent == event::kLbDown) {
        pressed = hit;
        if (hit >= 0) focus = hit;
        Paint();
      } else {
        int was = pressed;
        pressed = -1;
        if (hit >= 0 && hit == was) {
          finish(request.buttons[hit].result);
        } else {
          Paint();
        }
      }
      return;
    }
    case event::kClose:
      if (request.escapeResult) {
        finish(*request.escapeResult);
      } else if (mp2.isLogical() && mp2.logical()) {
        // The window is gone (another client destroyed it): nobody can answer it any
        // more, so it takes its default, as a box that could not be opened does.
        finish(request.buttons[request.defaultIndex].result);
      }
      return;
    default:
      Window::handleEvent(nEvent, mp1, mp2);
  }
}

void BoxWindow::paintIcon(cairo_t* cr, int x, int y) {
  double cx = x + kIconSize / 2.0, cy = y + kIconSize / 2.0, r = kIconSize / 2.0;
  auto glyph = [&](const char* text, double rr, double gg, double bb) {
    PangoLayout* l = pango_layout_new(textContext());
    PangoFontDescription* d = boxFont(true);
    pango_font_description_set_absolute_size(d, 22 * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    pango_layout_set_text(l, text, -1);
    int w, h;
    pango_layout_get_pixel_size(l, &w, &h);
    cairo_set_source_rgb(cr, rr, gg, bb);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0 + 1);
    pango_cairo_show_layout(cr, l);
    g_object_unref(l);
  };
  switch (request.icon) {
    case box::kIconStop:
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_set_source_rgb(cr, 0.8, 0, 0);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 3.5);
      cairo_move_to(cr, cx - 7, cy - 7);
      cairo_line_to(cr, cx + 7, cy + 7);
      cairo_move_to(cr, cx + 7, cy - 7);
      cairo_line_to(cr, cx - 7, cy + 7);
      cairo_stroke(cr);
      break;
    case box::kIconExclamation:
      cairo_move_to(cr, cx, y + 1);
      cairo_line_to(cr, x + kIconSize - 1, y + kIconSize - 1);
      cairo_line_to(cr, x + 1, y + kIconSize - 1);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 1, 0.8, 0);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.35, 0.25, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cy += 4;
      glyph("!", 0, 0, 0);
      break;
    case box::kIconInformation:
    case box::kIconQuestion:
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_set_source_rgb(cr, 0, 0.35, 0.8);
      cairo_fill(cr);
      glyph(request.icon == box::kIconInformation ? "i" : "?", 1, 1, 1);
      break;
    default:
      break;
  }
}

void BoxWindow::paintButton(cairo_t* cr, int i) {
  DeviceRect r = buttonRect(i);
  double shade = i == pressed ? 200 / 255.0 : 225 / 255.0;
  cairo_save(cr);
  // The button's face and frame lie on whole logical pixels: at a fractional scale on
  // whole device pixels too (snap.h), with Cairo's pixel centres moved to round halves up.
  const double scale = WindowNode::of(*this).scale;
  if (!wholeScale(scale)) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, kCairoHalfUp / scale, kCairoHalfUp / scale);
  }
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_set_source_rgb(cr, shade, shade, shade);
  cairo_fill(cr);
  if (i == focus) {
    cairo_set_source_rgb(cr, 0, 0.35, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, r.x + 1, r.y + 1, r.w - 2, r.h - 2);
  } else {
    cairo_set_source_rgb(cr, 0.47, 0.47, 0.47);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  PangoLayout* l = makeLayout(request.buttons[i].label, 0);
  int w, h;
  pango_layout_get_pixel_size(l, &w, &h);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, r.x + (r.w - w) / 2.0, r.y + (r.h - h) / 2.0);
  pango_cairo_show_layout(cr, l);
  g_object_unref(l);
}

}  // namespace qv::box_detail
