// The window layer's shortcuts against the literal repaint. One pointer storm on the
// gallery (moves, jumps between neighbours, presses, releases outside, focus losses, close
// requests answered "No", the "Selected" boxes, colour steps, stretches where the capture
// is refused) is played twice: once with every shortcut on, once with all of them off.
// After every event the two pictures must be the same, pixel for pixel.
//
// The literal run also checks the resting picture. Whenever the pointer rests on empty
// space with the button up, every active control in its normal state and look, and the
// colour back to the first one, the window shows the picture it showed at start. Not in
// its normal state or look: a control in hover that never saw the pointer leave (without
// the capture), or one in the released look of a completed click, which lasts until its
// next motion event. The one other exception is a look that the rules keep until the
// control's next repaint: a control switched off by the dialog's focus loss or by a
// sibling, a press cancelled by the very motion that left (the parent is not invalidated
// then). Those looks are drawn by a control's own Paint outside any repaint; the next
// repaint of the drawing area ends them.
//
// The same again on a screen of double density (scale 2), and at the fractional scale 1.5
// (where every edge is snapped to device pixels), each with a third of the events.
//
// QV_DIFF_EVENTS sets the length (3000 unless set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/gallery_fixture.h"
#include "platform/draw/snap.h"
#include "platform/gui/inspect.h"
#include "tests/support/pixels.h"

namespace qv {
namespace {

using qvbench::Gallery;

long stormLength() {
  const char* v = std::getenv("QV_DIFF_EVENTS");
  const long n = v ? std::atol(v) : 0;
  return n > 0 ? n : 3000;
}

// One user action; several make up a storm step.
struct Action {
  enum Kind { Move, Down, Up, FocusLoss, Close, RefuseCapture, GrantCapture } kind = Move;
  int x = 0, y = 0;
};

std::string describe(const Action& a) {
  switch (a.kind) {
    case Action::Move:
      return "move " + std::to_string(a.x) + "," + std::to_string(a.y);
    case Action::Down:
      return "down";
    case Action::Up:
      return "up " + std::to_string(a.x) + "," + std::to_string(a.y);
    case Action::FocusLoss:
      return "focus loss";
    case Action::Close:
      return "close request";
    case Action::RefuseCapture:
      return "capture refused from here on";
    case Action::GrantCapture:
      return "capture granted from here on";
  }
  return "?";
}

// The storm, made up front from the gallery's layout at start, so that both runs get
// exactly the same input.
std::vector<Action> makeStorm(Gallery& g, long length) {
  std::mt19937 rng(20261212);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<DeviceRect> rects;
  std::vector<DeviceRect> colourButtons, captions;
  for (auto& w : g.oDa->ChildList()) {
    const DeviceRect r = deviceRectOf(*w);
    rects.push_back(r);
    if (w->IsDerivedFrom("ShadowButton") || w->IsDerivedFrom("GraphicButton"))
      colourButtons.push_back(r);
    else if (w->IsDerivedFrom("ActiveText"))
      captions.push_back(r);
  }
  auto centre = [](const DeviceRect& r) { return std::pair{r.x + r.w / 2, r.y + r.h / 2}; };
  std::vector<Action> out;
  bool held = false;
  auto add = [&](Action::Kind k, int x = 0, int y = 0) { out.push_back({k, x, y}); };
  auto click = [&](const DeviceRect& r) {
    const auto [x, y] = centre(r);
    add(Action::Move, x, y);
    add(Action::Move, x, y);
    add(Action::Down);
    add(Action::Up, x, y);
  };
  while (static_cast<long>(out.size()) < length) {
    const int r = pick(100);
    if (r < 40) {  // anywhere in or just outside the window
      add(Action::Move, pick(840) - 20, pick(640) - 20);
    } else if (r < 55) {  // onto a control, often on its left column or bottom row
      const DeviceRect& t = rects[static_cast<std::size_t>(pick(static_cast<int>(rects.size())))];
      const int edge = pick(3);
      add(Action::Move, edge == 0 ? t.x + pick(2) : t.x + pick(std::max(1, t.w)),
          edge == 1 ? t.y + t.h - 1 - pick(2) : t.y + pick(std::max(1, t.h)));
    } else if (r < 65) {  // a fast jump between neighbouring buttons
      const auto [ax, ay] = centre(colourButtons[0]);
      const auto [bx, by] = centre(colourButtons[1 + pick(2)]);
      if (pick(2))
        add(Action::Move, ax, ay), add(Action::Move, bx, by);
      else
        add(Action::Move, bx, by), add(Action::Move, ax, ay);
    } else if (r < 75) {  // a press, or a release wherever the pointer is
      if (held)
        add(Action::Up, pick(800), pick(600));
      else
        add(Action::Down);
      held = !held;
    } else if (r < 79) {  // a release far outside the window
      if (held) add(Action::Up, -50 - pick(100), 700 + pick(100)), held = false;
    } else if (r < 82) {  // a click on an active caption: its box, answered at once
      if (held) add(Action::Up, 790, 590), held = false;
      click(captions[static_cast<std::size_t>(pick(static_cast<int>(captions.size())))]);
    } else if (r < 85) {  // a round of colour steps, back to the first colour
      if (held) add(Action::Up, 790, 590), held = false;
      for (int i = 0; i < 8; ++i)
        click(
            colourButtons[static_cast<std::size_t>(pick(static_cast<int>(colourButtons.size())))]);
    } else if (r < 89) {
      add(Action::FocusLoss);
    } else if (r < 91) {
      add(Action::Close);
    } else if (r < 93) {  // a stretch without the capture
      add(pick(2) ? Action::RefuseCapture : Action::GrantCapture);
    } else {  // rest on empty space, mostly after leaving every active control over its
              // left column, as a hand sweeping across them does
      if (held) add(Action::Up, 790, 590), held = false;
      if (pick(10) < 7) {
        for (const auto* group : {&colourButtons, &captions})
          for (const DeviceRect& t : *group) {
            const auto [x, y] = centre(t);
            add(Action::Move, x, y);
            add(Action::Move, t.x, y);
          }
      }
      add(Action::Move, 780 - pick(20), 5 + pick(20));
    }
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::uint64_t hashOf(const std::vector<std::uint32_t>& px) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t v : px) h = (h ^ v) * 1099511628211ull;
  return h;
}

// Plays the storm on a fresh gallery. Returns the picture's hash after every action; with
// `stopAt`, stops after that action and leaves its picture in `last`.
struct StormRun {
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint32_t> last;
  std::vector<std::string> restFailures;
  int restsChecked = 0, restsExcused = 0;
};

// The pictures a resting gallery shows: at start, and once the colour has gone round (the
// colour caption then reads "Color 1", where it read "Color  1" at start).
struct Resting {
  std::vector<std::uint32_t> atStart, afterARound;
};

StormRun play(const std::vector<Action>& storm, const Resting& resting, double scale,
              bool shortcuts, long stopAt = -1) {
  setRepaintShortcuts(shortcuts ? RepaintShortcuts{} : RepaintShortcuts::none());
  StormRun run;
  Gallery g(QV_SAMPLE_DIR, scale);
  g.state.oDlg->close = Value::callback([](std::vector<Value>&) {
    return CONFIRMBOX({}, "Close the gallery?", "Gallery", box::kYesNo, box::kIconQuestion);
  });
  setBoxResponder(
      [](const BoxRecord& r) { return r.text == "Close the gallery?" ? box::kResultNo : 0; });

  // A control's look drawn outside any repaint lasts until the drawing area repaints.
  long sequence = 0, lastDirect = -1, lastWhole = 0;
  Window* area = g.oDa.get();
  gui_detail::setPaintObserver({
      [&](Window& root, const DeviceRect& region) {
        if ((&root == area || &root == g.state.oDlg.get()) &&
            intersect(region, visibleRectOf(*area)) == visibleRectOf(*area))
          lastWhole = ++sequence;
      },
      [&](Window&) { lastDirect = ++sequence; },
  });
  std::vector<DeviceRect> rects;
  for (auto& w : g.oDa->ChildList()) rects.push_back(deviceRectOf(*w));
  auto onEmptySpace = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= 800 || y >= 600) return false;
    for (const DeviceRect& r : rects)  // with the margin a hover shadow and size take
      if (x >= r.x - 8 && x < r.x + r.w + 8 && y >= r.y - 8 && y < r.y + r.h + 8) return false;
    return true;
  };

  Window& dlg = *g.state.oDlg;
  bool wentRound = false;
  int px = 0, py = 0;
  bool held = false;
  for (std::size_t i = 0; i < storm.size(); ++i) {
    const Action& a = storm[i];
    switch (a.kind) {
      case Action::Move:
        px = a.x, py = a.y, g.backend.motion(dlg, px, py);
        break;
      case Action::Down:
        held = true, g.backend.buttonDown(dlg, px, py);
        break;
      case Action::Up:
        px = a.x, py = a.y, held = false, g.backend.buttonUp(dlg, px, py);
        break;
      case Action::FocusLoss:
        g.backend.focusLost(dlg), g.backend.focusGained(dlg);
        break;
      case Action::Close:
        g.backend.close(dlg);
        break;
      case Action::RefuseCapture:
        g.backend.setCaptureFails(true);
        break;
      case Action::GrantCapture:
        g.backend.setCaptureFails(false);
        break;
    }
    // As Main's loop does: take each event and hand it to its window.
    Value mp1, mp2;
    ObjectPtr target;
    while (eventsPending()) {
      const int code = APPEVENT(mp1, mp2, target);
      if (auto w = std::dynamic_pointer_cast<Window>(target)) w->handleEvent(code, mp1, mp2);
    }
    dispatchPending();
    clearShownBoxes();
    const auto now = test::allPixels(g.state.oDlg->backBuffer());
    run.hashes.push_back(hashOf(now));
    if (static_cast<long>(i) == stopAt) {
      run.last = now;
      break;
    }
    if (a.kind != Action::Move && a.kind != Action::Up) continue;
    if (g.state.nInc.number() != 1) wentRound = true;
    if (held || !onEmptySpace(px, py) || g.state.nInc.number() != 1) continue;
    // Without the capture a control may not see the pointer leave and keeps its hover; a
    // completed click keeps the released look (hover colours, both flags false) until the
    // control's next motion event.
    bool anyActive = false;
    for (auto& w : g.oDa->ChildList())
      if (auto c = std::dynamic_pointer_cast<ActiveText>(w))
        anyActive |=
            c->IsShadow || c->isDown() || c->TextColor != c->ColorFG || c->ShadowDepth != 0;
    if (anyActive) continue;
    if (lastDirect > lastWhole) {
      ++run.restsExcused;
      continue;
    }
    ++run.restsChecked;
    const auto& start = wentRound ? resting.afterARound : resting.atStart;
    if (now != start && run.restFailures.size() < 5) {
      int differ = 0;
      for (std::size_t k = 0; k < now.size(); ++k) differ += now[k] != start[k];
      run.restFailures.push_back("after action " + std::to_string(i) + " (" + describe(a) +
                                 "): " + std::to_string(differ) + " pixels differ from the start");
    }
  }
  gui_detail::setPaintObserver({});
  setBoxResponder({});
  g.backend.setCaptureFails(false);
  setRepaintShortcuts({});
  return run;
}

void compareShortcutsWithTheLiteralRepaint(double scale, long length) {
  std::vector<Action> storm;
  Resting resting;
  {
    Gallery layout(QV_SAMPLE_DIR, scale);
    storm = makeStorm(layout, length);
    resting.atStart = test::allPixels(layout.state.oDlg->backBuffer());
    // Eight clicks on "Color", then the pointer leaves it over its left column (ending the
    // released look of the last click) for empty space.
    auto button = layout.control<ShadowButton>("Color");
    const auto [x, y] = Gallery::centre(*button);
    for (int i = 0; i < 8; ++i) {
      layout.moveTo(x, y);
      layout.backend.buttonDown(*layout.state.oDlg, x, y);
      layout.backend.buttonUp(*layout.state.oDlg, x, y);
      layout.settle();
    }
    layout.moveTo(x, y);
    layout.moveTo(deviceRectOf(*button).x, y);
    layout.moveTo(Gallery::kEmptyX, Gallery::kEmptyY);
    layout.settle();
    resting.afterARound = test::allPixels(layout.state.oDlg->backBuffer());
  }
  const StormRun literal = play(storm, resting, scale, false);
  const StormRun fast = play(storm, resting, scale, true);
  ASSERT_EQ(literal.hashes.size(), storm.size());
  ASSERT_EQ(fast.hashes.size(), storm.size());
  std::printf(
      "differential at scale %g: %zu events compared; %d resting pictures checked against the "
      "start, "
      "%d excused by a look the rules keep until the next repaint\n",
      scale, storm.size(), literal.restsChecked, literal.restsExcused);

  for (std::size_t i = 0; i < storm.size(); ++i) {
    if (literal.hashes[i] == fast.hashes[i]) continue;
    // Play both up to here again, for the pictures themselves.
    const StormRun a = play(storm, resting, scale, false, static_cast<long>(i));
    const StormRun b = play(storm, resting, scale, true, static_cast<long>(i));
    int differ = 0, first = -1;
    for (std::size_t k = 0; k < a.last.size(); ++k)
      if (a.last[k] != b.last[k] && !differ++) first = static_cast<int>(k);
    std::string recent;
    for (std::size_t k = i >= 6 ? i - 6 : 0; k <= i; ++k) recent += "; " + describe(storm[k]);
    const int width = deviceEdge(800, scale);  // buffer pixels a row
    FAIL() << "after action " << i << " the pictures differ in " << differ
           << " buffer pixels, first at column " << first % width << ", row " << first / width
           << ". Last actions" << recent;
  }
  EXPECT_GT(literal.restsChecked, 20 * length / stormLength())
      << "the storm should rest on empty space often";
  for (const auto& f : literal.restFailures) ADD_FAILURE() << f;
}

TEST(Differential, TheShortcutsDrawWhatTheLiteralRepaintDrawsAfterEveryEvent) {
  compareShortcutsWithTheLiteralRepaint(1, stormLength());
}

TEST(Differential, TheShortcutsDrawWhatTheLiteralRepaintDrawsAtScale2) {
  compareShortcutsWithTheLiteralRepaint(2, std::max(1L, stormLength() / 3));
}

TEST(Differential, TheShortcutsDrawWhatTheLiteralRepaintDrawsAtScale1Point5) {
  compareShortcutsWithTheLiteralRepaint(1.5, std::max(1L, stormLength() / 3));
}

}  // namespace
}  // namespace qv
