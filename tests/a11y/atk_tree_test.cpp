// The ATK tree of the gallery, read through ATK's own API as the AT-SPI bridge reads it:
// the application, the frame, the panel and the nine controls with their roles, names,
// states and extents (at scales 1, 2 and 1.25, and after a zoom), the action "click" running a
// mouse click's path, the name-changed and focus events, and a message box as an alert.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/ShadowText.h"
#include "platform/a11y/tree.h"
#include "platform/backend/headless.h"
#include "platform/draw/snap.h"
#include "platform/gui/access.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/context.h"
#include "shell/program.h"

namespace qv {
namespace {

// Collects what the ATK signal handlers see; each handler gets it as its user data.
struct Seen {
  std::vector<std::string> names;    // name-changed: the new name
  std::vector<std::string> focused;  // state-change focused TRUE: the object's name
};

// Only accessible-name changes are kept, so other property changes cannot appear in `names`.
void onProperty(AtkObject* o, AtkPropertyValues* v, gpointer data) {
  if (std::string(v->property_name) == "accessible-name")
    static_cast<Seen*>(data)->names.push_back(atk_object_get_name(o));
}
// Only a gained focus is recorded, so moving focus on adds one entry and the loss of focus adds
// none.
void onState(AtkObject* o, const gchar* state, gboolean on, gpointer data) {
  if (on && std::string(state) == "focused")
    static_cast<Seen*>(data)->focused.push_back(atk_object_get_name(o));
}

// Parametrised by the scale: each test builds the gallery in an 800 by 600 dialog on a 1280 by
// 1024 headless screen at that scale.
class AtkTreeTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    // The backend is installed before the dialog is created, so the dialog is made at the tested
    // scale.
    auto b = std::make_unique<HeadlessBackend>(Size{1280, 1024}, GetParam());
    headless = b.get();
    setBackend(std::move(b));
    // Events, boxes and the box responder left over from an earlier test are cleared, so each test
    // starts with an empty queue and the default answer.
    clearEvents();
    clearShownBoxes();
    setBoxResponder({});
    state.aColors = makeColourTable();
    state.nInc = 1;
    // The 600 in height is the figure the extents test uses to turn the gallery's upward y into
    // ATK's downward y.
    state.oDlg = New<QvpDialog>(nullptr, nullptr, Value::array({0, 0}), Value::array({800, 600}));
    state.oDlg->title = "A Test In Normal Qv";
    state.oDlg->Create();
    auto da = state.oDlg->DrawingArea();
    da->SetColorBG(state.aColors.element(1).number());
    buildGallery(state, da);
    state.oDlg->Show();
    // Runs the gallery's start-up events before the tree is built, so the tree sees the finished
    // windows.
    dispatchPending();
    clearShownBoxes();  // "From Name" has no Files.bmp here: its "ERROR" box
    tree = std::make_unique<a11y::Tree>("gallery");
    // The observer dereferences `tree`, so it is set only once the tree exists.
    setAccessObserver([this](Window& w, AccessChange what) { tree->changed(w, what); });
  }
  void TearDown() override {
    // Cleared in reverse: the observer goes before the tree, so no change reaches a freed tree
    // while the dialog is destroyed.
    setAccessObserver({});
    tree.reset();
    state.oSay.reset();
    state.oDlg->Destroy();
    state.oDlg.reset();
    clearEvents();
  }

  // The child of `parent` named `name` (a new reference is dropped: the tree keeps it).
  AtkObject* child(AtkObject* parent, const std::string& name) {
    for (gint i = 0; i < atk_object_get_n_accessible_children(parent); ++i) {
      AtkObject* c = atk_object_ref_accessible_child(parent, i);
      g_object_unref(c);
      if (name == atk_object_get_name(c)) return c;
    }
    return nullptr;
  }
  AtkObject* frame() { return child(tree->root(), "A Test In Normal Qv"); }
  AtkObject* panel() {
    // The panel is looked up only when the frame has a child; tree->of maps the drawing area to
    // its ATK object.
    return atk_object_get_n_accessible_children(frame()) ? tree->of(*state.oDlg->DrawingArea())
                                                         : nullptr;
  }
  bool has(AtkObject* o, AtkStateType s) {
    // The state set is a new reference and is released once checked.
    AtkStateSet* set = atk_object_ref_state_set(o);
    const bool in = atk_state_set_contains_state(set, s);
    g_object_unref(set);
    return in;
  }

  GuiContext gui;  // fresh for each test
  HeadlessBackend* headless = nullptr;
  MainState state;
  std::unique_ptr<a11y::Tree> tree;
};

TEST_P(AtkTreeTest, TheApplicationTheFrameThePanelAndTheNineControls) {
  AtkObject* root = tree->root();
  EXPECT_EQ(atk_object_get_role(root), ATK_ROLE_APPLICATION);
  EXPECT_STREQ(atk_object_get_name(root), "gallery");
  AtkObject* f = frame();
  ASSERT_TRUE(f);
  EXPECT_EQ(atk_object_get_role(f), ATK_ROLE_FRAME);
  EXPECT_EQ(atk_object_get_parent(f), root);
  // The frame holds exactly one child, the panel, and the nine controls hang under that.
  ASSERT_EQ(atk_object_get_n_accessible_children(f), 1);
  AtkObject* p = atk_object_ref_accessible_child(f, 0);
  g_object_unref(p);
  EXPECT_EQ(atk_object_get_role(p), ATK_ROLE_PANEL);
  EXPECT_EQ(atk_object_get_parent(p), f);

  // Keyed by name because the test does not fix which control sits at which index.
  const std::map<std::string, AtkRole> expected = {{"90 Degrees", ATK_ROLE_LABEL},
                                                   {"45 Degrees", ATK_ROLE_LABEL},
                                                   {"Normal", ATK_ROLE_LABEL},
                                                   {"Color  1", ATK_ROLE_LABEL},
                                                   {"Active Text", ATK_ROLE_PUSH_BUTTON},
                                                   {"Active Text 90", ATK_ROLE_PUSH_BUTTON},
                                                   {"Color", ATK_ROLE_PUSH_BUTTON},
                                                   {"From Name", ATK_ROLE_PUSH_BUTTON},
                                                   {"From Resource", ATK_ROLE_PUSH_BUTTON}};
  ASSERT_EQ(atk_object_get_n_accessible_children(p), 9);
  for (gint i = 0; i < 9; ++i) {
    AtkObject* c = atk_object_ref_accessible_child(p, i);
    g_object_unref(c);
    const std::string name = atk_object_get_name(c);
    SCOPED_TRACE(name);
    ASSERT_TRUE(expected.count(name));
    EXPECT_EQ(atk_object_get_role(c), expected.at(name));
    // Each child's index in its parent must match its position in the enumeration.
    EXPECT_EQ(atk_object_get_index_in_parent(c), i);
    EXPECT_TRUE(has(c, ATK_STATE_SHOWING));
    EXPECT_TRUE(has(c, ATK_STATE_VISIBLE));
    const bool button = expected.at(name) == ATK_ROLE_PUSH_BUTTON;
    // Only push buttons are focusable and carry an action; labels have neither.
    EXPECT_EQ(has(c, ATK_STATE_FOCUSABLE), button);
    EXPECT_EQ(ATK_IS_ACTION(c), button);
    if (button) {
      ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(c)), 1);
      EXPECT_STREQ(atk_action_get_name(ATK_ACTION(c), 0), "click");
    }
  }
}

TEST_P(AtkTreeTest, ExtentsAreWhereTheControlsAreDrawnInScreenPixels) {
  const double s = GetParam();
  // Places in the gallery's pixels, y up from the drawing area's lower-left corner.
  struct Place {
    const char* name;
    int x, y, w, h;
  };
  for (const Place& pl :
       {Place{"Color", 200, 200, 100, 40}, Place{"From Name", 200, 50, 200, 100},
        Place{"From Resource", 475, 50, 200, 100}, Place{"Color  1", 10, 50, 150, 150}}) {
    SCOPED_TRACE(pl.name);
    AtkObject* c = child(panel(), pl.name);
    ASSERT_TRUE(c);
    gint x, y, w, h;
    atk_component_get_extents(ATK_COMPONENT(c), &x, &y, &w, &h, ATK_XY_WINDOW);
    // The device pixels the control's logical pixels cover (platform/draw/snap.h).
    const int top = 600 - pl.y - pl.h;
    EXPECT_EQ(x, deviceEdge(pl.x, s));
    EXPECT_EQ(y, deviceEdge(top, s));
    // Width and height are differences of snapped edges, so they match the pixels the control
    // covers when drawn.
    EXPECT_EQ(w, deviceEdge(pl.x + pl.w, s) - deviceEdge(pl.x, s));
    EXPECT_EQ(h, deviceEdge(top + pl.h, s) - deviceEdge(top, s));
  }
  gint x, y, w, h;
  atk_component_get_extents(ATK_COMPONENT(frame()), &x, &y, &w, &h, ATK_XY_WINDOW);
  // The frame's extents are the dialog's 800 by 600 logical pixels at scale s.
  EXPECT_EQ(w, deviceEdge(800, s));
  EXPECT_EQ(h, deviceEdge(600, s));
}

// A zoom (Ctrl+Plus) moves every extent: screen readers are told, with the new bounds.
TEST_P(AtkTreeTest, AZoomTellsScreenReadersTheNewExtents) {
  AtkObject* color = child(panel(), "Color");
  ASSERT_TRUE(color);
  std::vector<AtkRectangle> told;
  // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK can
  // take.
  auto onBounds = +[](AtkComponent*, AtkRectangle* r, gpointer data) {
    static_cast<std::vector<AtkRectangle>*>(data)->push_back(*r);
  };
  g_signal_connect(color, "bounds-changed", G_CALLBACK(onBounds), &told);
  headless->zoom(*state.oDlg, +1);
  dispatchPending();
  const double s = scaleOf(*state.oDlg);
  // The zoom must raise the scale, or the extents below would prove nothing.
  ASSERT_GT(s, GetParam());
  // A single zoom step gives exactly one bounds-changed signal.
  ASSERT_EQ(told.size(), 1u);
  gint x, y, w, h;
  atk_component_get_extents(ATK_COMPONENT(color), &x, &y, &w, &h, ATK_XY_SCREEN);
  // Screen coordinates are compared here because the signal reports the bounds on the screen.
  EXPECT_EQ(told[0].x, x);
  EXPECT_EQ(told[0].y, y);
  // 200 and 300 are Color's left and right edges (200 + 100), 360 and 400 its top and bottom (360
  // + 40).
  EXPECT_EQ(w, deviceEdge(300, s) - deviceEdge(200, s));
  EXPECT_EQ(h, deviceEdge(400, s) - deviceEdge(360, s));
  EXPECT_EQ(told[0].width, w);
  EXPECT_EQ(told[0].height, h);
}

TEST_P(AtkTreeTest, ClickOnColorStepsTheColourAndRenamesTheCaption) {
  Seen seen;
  AtkObject* caption = child(panel(), "Color  1");
  ASSERT_TRUE(caption);
  g_signal_connect(caption, "property-change", G_CALLBACK(onProperty), &seen);
  const double before = state.oDlg->DrawingArea()->SetColorBG();
  AtkObject* color = child(panel(), "Color");
  // The action succeeds but only queues the click; the colour changes when the queue is
  // dispatched.
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(color), 0));
  EXPECT_EQ(state.oDlg->DrawingArea()->SetColorBG(), before) << "the click waits in the queue";
  dispatchPending();
  // One step from colour 1, set in SetUp, gives colour 2.
  EXPECT_EQ(state.oDlg->DrawingArea()->SetColorBG(), state.aColors.element(2).number());
  EXPECT_STREQ(atk_object_get_name(caption), "Color 2");
  EXPECT_EQ(seen.names, std::vector<std::string>{"Color 2"});
}

TEST_P(AtkTreeTest, FocusStatesAndEventsFollowTheKeyboard) {
  Seen seen;
  AtkObject* active = child(panel(), "Active Text");
  AtkObject* active90 = child(panel(), "Active Text 90");
  g_signal_connect(active, "state-change", G_CALLBACK(onState), &seen);
  g_signal_connect(active90, "state-change", G_CALLBACK(onState), &seen);
  // The first Tab focuses "Active Text", the second moves focus to "Active Text 90";
  // `seen.focused` lists each once, in that order.
  headless->key(*state.oDlg, key::kTab);
  dispatchPending();
  EXPECT_TRUE(has(active, ATK_STATE_FOCUSED));
  headless->key(*state.oDlg, key::kTab);
  dispatchPending();
  EXPECT_FALSE(has(active, ATK_STATE_FOCUSED));
  EXPECT_TRUE(has(active90, ATK_STATE_FOCUSED));
  EXPECT_EQ(seen.focused, (std::vector<std::string>{"Active Text", "Active Text 90"}));
  // Held down by Space: pressed.
  headless->key(*state.oDlg, ' ');
  dispatchPending();
  EXPECT_TRUE(has(active90, ATK_STATE_PRESSED));
  // The responder is set before the key is released, because the release is what shows the
  // "Selected 90" box.
  setBoxResponder([](const BoxRecord&) { return box::kResultOk; });
  headless->keyUp(*state.oDlg, ' ');
  dispatchPending();
  EXPECT_FALSE(has(active90, ATK_STATE_PRESSED));
  ASSERT_EQ(shownBoxes().size(), 1u) << shownBoxes()[0].title << shownBoxes()[0].text;
  EXPECT_EQ(shownBoxes()[0].text, "Selected 90");
}

TEST_P(AtkTreeTest, AMessageBoxIsAnAlertWithALabelAndAButtonThatClicks) {
  int asked = 0;
  std::string seenLabel, seenButton, role;
  bool focused = false;
  setBoxResponder([&](const BoxRecord&) {
    // A second call would mean the click did not answer the box: it returns the default, and the
    // check on `asked` then fails.
    if (++asked > 1) return 0;  // still up after the click: the default
    AtkObject* alert = nullptr;
    for (gint i = 0; i < atk_object_get_n_accessible_children(tree->root()); ++i) {
      AtkObject* c = atk_object_ref_accessible_child(tree->root(), i);
      g_object_unref(c);
      if (atk_object_get_role(c) == ATK_ROLE_ALERT) alert = c;
    }
    if (!alert || atk_object_get_n_accessible_children(alert) != 2) return 0;
    AtkObject* label = atk_object_ref_accessible_child(alert, 0);
    AtkObject* ok = atk_object_ref_accessible_child(alert, 1);
    g_object_unref(label);
    g_object_unref(ok);
    role = atk_role_get_name(atk_object_get_role(label));
    seenLabel = atk_object_get_name(label);
    seenButton = atk_object_get_name(ok);
    focused = has(ok, ATK_STATE_FOCUSED);
    atk_action_do_action(ATK_ACTION(ok), 0);
    // Keeping the box open makes its result come from the click on OK through ATK, not from this
    // return value.
    return box::kKeepOpen;  // the click answers it
  });
  AtkObject* active = child(panel(), "Active Text");
  atk_action_do_action(ATK_ACTION(active), 0);
  dispatchPending();
  EXPECT_EQ(role, "label");
  EXPECT_EQ(seenLabel, "Selected");
  EXPECT_EQ(seenButton, "OK");
  EXPECT_TRUE(focused);
  ASSERT_EQ(shownBoxes().size(), 1u);
  EXPECT_EQ(shownBoxes()[0].result, box::kResultOk);
  EXPECT_EQ(asked, 1) << "answered by the click, not by a default";
  // Closed: gone from the application.
  EXPECT_EQ(atk_object_get_n_accessible_children(tree->root()), 1);
}

// 1.25 adds a fractional scale, where logical edges do not fall on whole device pixels.
INSTANTIATE_TEST_SUITE_P(Scales, AtkTreeTest, ::testing::Values(1, 2, 1.25));

}  // namespace
}  // namespace qv
