#include "platform/gui/boxes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <optional>

#include "platform/draw/text_context.h"
#include "platform/gui/app.h"
#include "platform/gui/box_window.h"
#include "platform/gui/events.h"
#include "platform/gui/present.h"
#include "platform/gui/queue_detail.h"
#include "platform/gui/routing.h"
#include "platform/gui/state.h"
#include "platform/gui/window_node.h"
#include "platform/runtime/runtime.h"

namespace qv {

using box_detail::BoxSpec;
using box_detail::BoxWindow;
using box_detail::Button;
using box_detail::splitLines;

namespace {

// What the boxes keep: how headless runs answer them, and the boxes shown.
struct BoxState : gui_detail::ContextSlice {
  static constexpr gui_detail::Slot kSlot = gui_detail::Slot::Boxes;
  BoxResponder responder;
  // The newest boxes shown, at most kKept of them: a long run shows boxes without end.
  std::deque<BoxRecord> shown;
  static constexpr std::size_t kKept = 1000;
  std::function<void(const BoxRecord&)> observer;
  std::optional<std::string> defaultTitle;
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
};

BoxState& boxes() { return gui_detail::slice<BoxState>(); }

std::string textOf(const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNil()) return "";
  return VAR2CHAR(v);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The top-level window a box belongs to: its owner's, else that of the window that has
// the focus; null when there is none.
WindowPtr boxAnchor(const WindowPtr& owner) {
  WindowPtr anchor = owner;
  if (!anchor) anchor = std::dynamic_pointer_cast<Window>(focusedWindow());
  if (!anchor || !anchor->isCreated()) return nullptr;
  return gui_detail::findTopLevel(WindowNode::of(*anchor).top());
}

// Where a box goes: centred on its anchor, else on the work area.
Point boxCentre(const WindowPtr& anchor) {
  if (anchor) {
    Point p = anchor->CurrentPos();
    Size s = anchor->CurrentSize();
    return Point{p.x + s.w / 2, p.y + s.h / 2};
  }
  const DeviceRect area = backend().workArea();
  return Point{area.w / 2.0, area.h / 2.0};
}

void record(const BoxRecord& rec) {
  BoxState& s = boxes();
  s.shown.push_back(rec);
  if (s.shown.size() > BoxState::kKept) s.shown.pop_front();
  if (s.observer) s.observer(rec);
}

BoxRecord recordOf(const BoxSpec& request) {
  BoxRecord rec;
  rec.kind = request.kind;
  rec.title = request.title;
  rec.text = request.text;
  rec.style = request.style;
  for (auto& b : request.buttons) {
    rec.buttons.push_back(b.label);
    rec.results.push_back(b.result);
  }
  return rec;
}

// A headless responder's answer as one of the box's result codes.
int answerFor(const BoxSpec& request, int answer) {
  for (auto& b : request.buttons)
    if (b.result == answer) return answer;
  return request.buttons[request.defaultIndex].result;
}

int runBox(BoxSpec request) {
  BoxRecord rec = recordOf(request);
  auto win = std::make_shared<BoxWindow>();
  win->request = request;
  win->focus = request.defaultIndex;
  Size screen = backend().screenSize();
  WindowPtr anchor = boxAnchor(request.owner);
  if (!win->open(boxCentre(anchor), screen, anchor.get())) {
    // Nobody can answer a box that is not there: it takes its default button.
    win->Destroy();
    rec.result = request.buttons[request.defaultIndex].result;
    record(rec);
    return rec.result;
  }

  gui_detail::pushModal(win.get());
  // Also when a handler inside the loop quits the program: no box may stay modal.
  struct Close {
    BoxWindow* box;
    ~Close() {
      gui_detail::popModal(box);
      box->Destroy();
    }
  } closeOnExit{win.get()};
  ObjectPtr previousFocus = SETAPPFOCUS(win);
  bool headless = backend().headless();
  int rounds = 0;
  gui_detail::Event e;
  while (!win->done) {
    honourEndRequest();
    while (!win->done && gui_detail::takeEvent(e)) e.target->handleEvent(e.code, e.mp1, e.mp2);
    if (win->done) break;
    gui_detail::presentAll();
    if (headless) {
      BoxState& s = boxes();
      DriverScope driver;
      int answer = s.responder ? s.responder(rec) : 0;
      // A responder that keeps the box open has fed it input; one that never stops would
      // hang the run, so it gets a generous number of rounds and then the default.
      if (answer == box::kKeepOpen && ++rounds < 10000) continue;
      win->finish(answerFor(request, answer));
    } else if (!gui_detail::waitForInput()) {
      honourEndRequest();
      win->finish(request.buttons[request.defaultIndex].result);
    }
  }
  int result = win->result;
  gui_detail::popModal(win.get());
  win->Destroy();  // the guard's second go does nothing
  // Hand the focus back only where the box still has it (a nested box may have moved it).
  if (focusedWindow() == nullptr || focusedWindow() == win) SETAPPFOCUS(previousFocus);
  rec.result = result;
  record(rec);
  return result;
}

// Text-mode ALERT: the text, then numbered choices; a number or a button's label picks one.
int alertOnTerminal(const BoxSpec& request) {
  BoxState& s = boxes();
  std::istream& in = s.in ? *s.in : std::cin;
  std::ostream& out = s.out ? *s.out : std::cout;
  for (auto& line : splitLines(request.text)) out << line << "\n";
  int n = static_cast<int>(request.buttons.size());
  for (int i = 0; i < n; ++i) out << "  " << (i + 1) << ") " << request.buttons[i].label << "\n";
  for (;;) {
    out << "Choice (1-" << n << "): " << std::flush;
    std::string line;
    if (!std::getline(in, line)) {
      out << "\n";
      return 0;
    }
    auto b = line.find_first_not_of(" \t\r");
    auto e = line.find_last_not_of(" \t\r");
    std::string answer = b == std::string::npos ? "" : line.substr(b, e - b + 1);
    if (!answer.empty() &&
        std::all_of(answer.begin(), answer.end(),
                    [](unsigned char c) { return std::isdigit(c); }) &&
        answer.size() < 6) {
      int k = std::stoi(answer);
      if (k >= 1 && k <= n) return k;
    }
    for (int i = 0; i < n; ++i)
      if (!answer.empty() && lower(answer) == lower(request.buttons[i].label)) return i + 1;
  }
}

std::vector<Button> buttonSet(int set) {
  using namespace box;
  switch (set) {
    case kOkCancel:
      return {{"OK", kResultOk}, {"Cancel", kResultCancel}};
    case kAbortRetryIgnore:
      return {{"Abort", kResultAbort}, {"Retry", kResultRetry}, {"Ignore", kResultIgnore}};
    case 3:
      return {{"Yes", kResultYes}, {"No", kResultNo}, {"Cancel", kResultCancel}};
    case kYesNo:
      return {{"Yes", kResultYes}, {"No", kResultNo}};
    case kRetryCancel:
      return {{"Retry", kResultRetry}, {"Cancel", kResultCancel}};
    default:
      return {{"OK", kResultOk}};
  }
}

}  // namespace

// ---- the API --------------------------------------------------------------------------

void setBoxResponder(BoxResponder responder) { boxes().responder = std::move(responder); }
const std::deque<BoxRecord>& shownBoxes() { return boxes().shown; }
void clearShownBoxes() { boxes().shown.clear(); }
void setBoxObserver(std::function<void(const BoxRecord&)> observer) {
  boxes().observer = std::move(observer);
}

void setBoxDefaultTitle(std::string title) { boxes().defaultTitle = std::move(title); }

std::string boxDefaultTitle() {
  if (boxes().defaultTitle) return *boxes().defaultTitle;
  std::string name = APPNAME(true);
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? "Quorvex" : name;
}

void setAlertStreams(std::istream* in, std::ostream* out) {
  boxes().in = in;
  boxes().out = out;
}

std::shared_ptr<Window> currentBoxWindow() {
  Window* w = gui_detail::currentModal();
  return w ? std::static_pointer_cast<Window>(w->weak_from_this().lock()) : nullptr;
}

DeviceRect boxButtonRect(const Window& box, int index) {
  auto* b = dynamic_cast<const BoxWindow*>(&box);
  if (!b || index < 0 || index >= static_cast<int>(b->request.buttons.size())) return {};
  return b->buttonRect(index);
}

bool boxContent(const Window& w, BoxContent& out) {
  auto* b = dynamic_cast<const BoxWindow*>(&w);
  if (!b) return false;
  out.text.clear();
  for (std::size_t i = 0; i < b->lines.size(); ++i) out.text += (i ? "\n" : "") + b->lines[i];
  out.buttons.clear();
  for (auto& button : b->request.buttons) out.buttons.push_back(button.label);
  out.focus = b->focus;
  return true;
}

void clickBoxButton(const std::shared_ptr<Window>& box, int index) {
  if (!box) return;
  const DeviceRect r = boxButtonRect(*box, index);
  if (r.empty()) return;
  // Box coordinates are y-up; the buttons are laid out y-down.
  const int height = static_cast<int>(box->CurrentSize().h);
  const Value at = Value::array({r.x + r.w / 2, height - 1 - (r.y + r.h / 2)});
  postEvent(event::kLbDown, at, Value(), box);
  postEvent(event::kLbUp, at, Value(), box);
}

Value MSGBOX(const Value& text, const Value& title, CallSite where) {
  calledFrom(where, __func__);
  BoxSpec request;
  request.kind = "MSGBOX";
  request.title = title.isNil() ? boxDefaultTitle() : textOf(title);
  request.text = textOf(text);
  request.buttons = buttonSet(box::kOk);
  request.escapeResult = box::kResultOk;
  return Value(runBox(std::move(request)));
}

Value ALERT(const Value& text, const Value& buttons, CallSite where) {
  calledFrom(where, __func__);
  BoxSpec request;
  request.kind = "ALERT";
  request.title = boxDefaultTitle();
  request.text = textOf(text);
  if (buttons.isArray()) {
    for (std::size_t i = 1; i <= buttons.length(); ++i) {
      int position = static_cast<int>(i);
      request.buttons.push_back({textOf(buttons.element(i)), position});
    }
  }
  if (request.buttons.empty()) request.buttons.push_back({"Ok", 1});
  // Leaving an alert without a choice answers 0.
  request.escapeResult = 0;
  if (APPTYPE() != kAppTypeGui) {
    BoxRecord rec = recordOf(request);
    rec.result = alertOnTerminal(request);
    record(rec);
    return Value(rec.result);
  }
  return Value(runBox(std::move(request)));
}

// nStyle: an icon code (16, 32, 48, 64) plus the default button (256 the second, 512 the
// third) plus flags that change nothing here (65536, 131072: the box's place among the
// windows, which is always on top of the application).
Value CONFIRMBOX(const Value& owner, const Value& text, const Value& title, const Value& buttons,
                 const Value& style, CallSite where) {
  calledFrom(where, __func__);
  BoxSpec request;
  request.kind = "CONFIRMBOX";
  request.owner = owner.as<Window>();
  request.title = title.isNil() ? boxDefaultTitle() : textOf(title);
  request.text = textOf(text);
  int set = buttons.isNumber() && std::isfinite(buttons.number())
                ? static_cast<int>(std::fmod(std::fabs(buttons.number()), 16.0))
                : box::kOk;
  request.buttons = buttonSet(set);
  long styleBits = style.isNumber() && std::isfinite(style.number()) && style.number() >= 0 &&
                           style.number() < 4294967296.0
                       ? static_cast<long>(style.number())
                       : 0;
  request.style = static_cast<double>(styleBits);
  int icon = static_cast<int>(styleBits & 0xF0);
  if (icon == box::kIconStop || icon == box::kIconQuestion || icon == box::kIconExclamation ||
      icon == box::kIconInformation)
    request.icon = icon;
  int def = static_cast<int>((styleBits >> 8) & 0xF);
  request.defaultIndex = def < static_cast<int>(request.buttons.size()) ? def : 0;
  for (auto& b : request.buttons)
    if (b.result == box::kResultCancel) request.escapeResult = box::kResultCancel;
  if (request.buttons.size() == 1) request.escapeResult = box::kResultOk;
  return Value(runBox(std::move(request)));
}

}  // namespace qv
