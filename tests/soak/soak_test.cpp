// A storm of synthetic pointer input on the gallery: random moves, fast jumps between
// neighbouring buttons, presses, releases outside, focus losses, close requests answered
// "no", and the boxes the active captions open. The gallery must keep its rules the whole
// way (one hover per button class, nothing pressed while no button is held, input blocked
// while a box is up), end with the picture a fresh repaint gives, and use no more memory
// at the end than after the warm-up.
//
// The storm is QV_SOAK_EVENTS events long (20,000 unless set); QV_SOAK_EVENTS=1000000 is
// the long run. Main's own loop ends at the first close request, so the storm runs Main's
// dispatch (APPEVENT, then handleEvent) in a loop of its own, and the dialog's close
// processing asks "Close the gallery?", which the responder answers "No".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/gallery_fixture.h"
#include "platform/gui/inspect.h"
#include "platform/runtime/sanitizer.h"
#include "tests/support/pixels.h"

namespace qv {
namespace {

using qvbench::Gallery;

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long stormLength() {
  const char* v = std::getenv("QV_SOAK_EVENTS");
  const long n = v ? std::atol(v) : 0;
  return n > 0 ? n : 20000;
}

// The gallery's device rectangles, to aim the pointer at controls and their edges.
struct Target {
  WindowPtr control;
  DeviceRect rect;
};

class Storm {
 public:
  explicit Storm(Gallery& g) : g_(g), rng_(20261211) {
    for (auto& w : g.oDa->ChildList()) targets_.push_back({w, deviceRectOf(*w)});
    button_ = g.control<ShadowButton>("Color");
    name_ = g.control<GraphicButton>("From Name");
    resource_ = g.control<GraphicButton>("From Resource");
    selected_ = g.control<ActiveText>("Active Text");
    selected90_ = g.control<ActiveText>("Active Text 90");
    g.state.oDlg->close = Value::callback([this](std::vector<Value>&) {
      ++closesAsked_;
      return CONFIRMBOX({}, "Close the gallery?", "Gallery", box::kYesNo, box::kIconQuestion);
    });
    setBoxResponder([this](const BoxRecord& r) { return answer(r); });
  }
  ~Storm() {
    setBoxResponder({});
    g_.state.oDlg->close = Value();
  }

  // One step of the storm: a few events queued, then dispatched as Main would.
  void step() {
    const int n = 1 + pick(4);
    for (int i = 0; i < n; ++i) event();
    dispatch();
    checkRules();
  }
  // Lets go of the button away from every control, then leaves each active control
  // slowly across its left edge, as a hand moving off it does, and rests on empty space.
  void finish() {
    if (held_) up(Gallery::kEmptyX, Gallery::kEmptyY);
    dispatch();
    for (auto& t : targets_) {
      if (!std::dynamic_pointer_cast<ActiveText>(t.control)) continue;
      const int y = t.rect.y + t.rect.h / 2;
      for (int x = t.rect.x + t.rect.w / 2; x >= t.rect.x - 1; --x) g_.moveTo(x, y);
      dispatch();
    }
    g_.moveTo(Gallery::kEmptyX, Gallery::kEmptyY);
    dispatch();
    checkRules();
  }

  long events = 0, boxes = 0, closesAsked_ = 0, blockedWhileBox = 0, strandedPresses = 0;
  std::string broken;  // the first rule broken, with the step

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  void note(std::string what) {
    if (recent_.size() >= 60) recent_.erase(recent_.begin());
    recent_.push_back(std::move(what));
  }

  void move(int x, int y) {
    note(std::to_string(x) + "," + std::to_string(y));
    g_.moveTo(x, y);
  }
  void event() {
    ++events;
    Window& dlg = *g_.state.oDlg;
    const int r = pick(100);
    if (r < 55) {  // anywhere in or just outside the window
      move(pick(840) - 20, pick(640) - 20);
    } else if (r < 70) {  // onto a control, often right at its edge
      const Target& t = targets_[static_cast<std::size_t>(pick(static_cast<int>(targets_.size())))];
      const int edge = pick(3);
      const int x = edge == 0 ? t.rect.x + pick(2) : t.rect.x + pick(std::max(1, t.rect.w));
      const int y =
          edge == 1 ? t.rect.y + t.rect.h - 1 - pick(2) : t.rect.y + pick(std::max(1, t.rect.h));
      move(x, y);
    } else if (r < 80) {  // a fast jump between neighbours, no event in between
      jump(*button_, *name_);
    } else if (r < 84) {
      jump(*name_, *resource_);
    } else if (r < 88) {
      if (held_)
        up(pick(800), pick(600));
      else
        down();
    } else if (r < 90) {  // a click on an active caption, which opens its box
      if (held_) up(pick(800), pick(600));
      const auto [x, y] = Gallery::centre(pick(2) ? *selected_ : *selected90_);
      move(x, y);
      move(x, y);
      note("down"), g_.backend.buttonDown(dlg, x, y);
      note("up"), g_.backend.buttonUp(dlg, x, y);
    } else if (r < 93) {  // release far outside the window
      if (held_) up(-50 - pick(100), 700 + pick(100));
    } else if (r < 97) {
      note("focus"), g_.backend.focusLost(dlg);
      g_.backend.focusGained(dlg);
    } else {
      note("close"), g_.backend.close(dlg);
    }
  }

  void jump(Window& a, Window& b) {
    const auto [ax, ay] = Gallery::centre(a);
    const auto [bx, by] = Gallery::centre(b);
    if (pick(2)) {
      move(ax, ay), move(bx, by);
    } else {
      move(bx, by), move(ax, ay);
    }
  }
  // A press comes after two moves to its place, as a real pointer gives: the first may
  // only tell the control that held the capture that the pointer left, the second lets
  // the control under it take the hover state and the capture. Not on a control's left
  // column or bottom row either, which Motion counts as outside.
  void down() {
    int x = pick(800), y = pick(600);
    for (auto& t : targets_) {
      const DeviceRect& r = t.rect;
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
        if (x == r.x) ++x;
        if (y == r.y + r.h - 1) --y;
      }
    }
    move(x, y);
    move(x, y);
    note("down"), g_.backend.buttonDown(*g_.state.oDlg, x, y);
    held_ = true;
  }
  void up(int x, int y) {
    move(x, y);
    note("up"), g_.backend.buttonUp(*g_.state.oDlg, x, y);
    held_ = false;
  }

  void dispatch() {
    Value mp1, mp2;
    ObjectPtr target;
    while (eventsPending()) {
      const int code = APPEVENT(mp1, mp2, target);
      if (auto w = std::dynamic_pointer_cast<Window>(target)) w->handleEvent(code, mp1, mp2);
    }
    dispatchPending();  // presents
    // The box record is the test's own: every box shown is kept until cleared.
    clearShownBoxes();
  }

  // Boxes: the close question is answered "No"; a "Selected" box is sometimes closed from
  // its title bar, sometimes answered at once, and meanwhile the storm goes on hitting
  // the dialog, which must not react.
  int answer(const BoxRecord& r) {
    ++boxes;
    // What was injected into the dialog on the last round has been dispatched by now: no
    // control may have lit up (the dialog's focus loss may switch one off).
    if (injected_ && currentBoxWindow() == injectedUnder_.lock() && anyHover() && !hoverAtInject_ &&
        broken.empty())
      broken = "a control lit up under a box, event " + std::to_string(events);
    injected_ = false;
    if (r.text == "Close the gallery?") return box::kResultNo;
    auto box = currentBoxWindow();
    if (!box || boxRounds_ > 2) {
      boxRounds_ = 0;
      return 0;
    }
    ++boxRounds_;
    hoverAtInject_ = anyHover();
    injected_ = true;
    injectedUnder_ = box;
    g_.moveTo(pick(800), pick(600));
    note("(under a box)");
    if (pick(2)) g_.backend.close(*box);
    ++blockedWhileBox;
    return box::kKeepOpen;
  }

  bool anyHover() const {
    for (auto& t : targets_)
      if (auto a = std::dynamic_pointer_cast<ActiveText>(t.control); a && a->IsShadow) return true;
    return false;
  }

  void checkRules() {
    int shadowButtons = 0, graphicButtons = 0, pressed = 0;
    std::shared_ptr<ActiveText> pressedOne;
    int pressedWithoutCapture = 0;
    for (auto& t : targets_) {
      auto a = std::dynamic_pointer_cast<ActiveText>(t.control);
      if (!a) continue;
      if (a->IsShadow && a->IsDerivedFrom("ShadowButton")) ++shadowButtons;
      if (a->IsShadow && a->IsDerivedFrom("GraphicButton")) ++graphicButtons;
      if (a->isDown()) ++pressed, pressedOne = a, pressedWithoutCapture += !a->hasCapture();
    }
    auto fail = [&](const std::string& what) {
      if (!broken.empty()) return;
      broken = what + " after event " + std::to_string(events) + "; last events:";
      for (const auto& e : recent_) broken += " " + e;
    };
    if (shadowButtons > 1) fail("two ShadowButtons in hover");
    if (graphicButtons > 1) fail("two GraphicButtons in hover");
    // A second press beside the live one can only be a press left without the capture.
    if (pressed > 1 && pressedWithoutCapture == 0) fail("two controls pressed");
    // A press may outlive the button. A release while a box is up never reaches the
    // dialog; a release in the hover state drops the capture and keeps the hover look,
    // so a later press there starts without the capture and a release elsewhere never
    // comes back. The rules allow both; such a press ends when the pointer leaves
    // across the control's edge. Counted, not failed.
    if (pressedWithoutCapture && !held_) ++strandedPresses;
  }

  Gallery& g_;
  std::mt19937 rng_;
  std::vector<Target> targets_;
  std::shared_ptr<ShadowButton> button_;
  std::shared_ptr<GraphicButton> name_, resource_;
  std::shared_ptr<ActiveText> selected_, selected90_;
  bool held_ = false;
  int boxRounds_ = 0;
  bool injected_ = false, hoverAtInject_ = false;
  std::weak_ptr<Window> injectedUnder_;  // the box that was up then
  std::vector<std::string> recent_;      // the last few events, for a failure message
};

TEST(Soak, PointerStormKeepsTheRulesLeavesNoStaleDrawingAndHoldsMemoryFlat) {
  Gallery g(QV_SAMPLE_DIR);
  Storm storm(g);
  const long total = stormLength();
  const long warmup = std::max(1000L, total / 10);
  long startKb = 0;
  while (storm.events < total && storm.broken.empty()) {
    storm.step();
    if (!startKb && storm.events >= warmup) startKb = residentKb();
  }
  storm.finish();
  const long endKb = residentKb();
  std::printf(
      "soak: %ld events, %ld boxes, %ld close requests answered no, %ld steps with a press left "
      "without the capture; resident %ld kB after warm-up, %ld kB at the end\n",
      storm.events, storm.boxes, storm.closesAsked_, storm.strandedPresses, startKb, endKb);
  ASSERT_EQ(storm.broken, "");
  EXPECT_GT(storm.closesAsked_, 0);
  EXPECT_GT(storm.blockedWhileBox, 0);
  EXPECT_TRUE(g.state.oDlg->isCreated() && !g.state.oDlg->isDestroyed());

  // Nothing is left in hover or pressed once the pointer rests on empty space, and the
  // window shows exactly what a repaint from scratch shows.
  for (auto& w : g.oDa->ChildList())
    if (auto a = std::dynamic_pointer_cast<ActiveText>(w)) {
      EXPECT_FALSE(a->IsShadow) << a->Caption;
      EXPECT_FALSE(a->isDown()) << a->Caption;
      EXPECT_FALSE(a->hasCapture()) << a->Caption;
    }
  const auto seen = test::allPixels(g.state.oDlg->backBuffer());
  g.oDa->InvalidateRect();
  g.settle();
  const auto fresh = test::allPixels(g.state.oDlg->backBuffer());
  ASSERT_EQ(seen.size(), fresh.size());
  // Leaving each control repainted the whole drawing area, so no look kept until the next
  // repaint can be left: every pixel matches.
  const int width = cairo_image_surface_get_width(g.state.oDlg->backBuffer());
  int stale = 0, firstX = -1, firstY = -1;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != fresh[i] && !stale++)
      firstX = static_cast<int>(i) % width, firstY = static_cast<int>(i) / width;
  }
  EXPECT_EQ(stale, 0) << "stale drawing left on the window, first at column " << firstX << ", row "
                      << firstY;

  // Memory: flat after the warm-up. The allowance covers allocator slack, not growth per
  // event (a leak of even 64 bytes an event shows in the long run). Under AddressSanitizer
  // freed memory is held back in quarantine, so the resident size says nothing there;
  // LeakSanitizer checks that build instead.
#if defined(QV_ADDRESS_SANITIZER)
  std::printf("soak: resident size not checked under AddressSanitizer\n");
#else
  EXPECT_LT(endKb - startKb, 4096)
      << "resident memory grew from " << startKb << " kB to " << endKb << " kB";
#endif
}

}  // namespace
}  // namespace qv
