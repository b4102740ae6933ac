// The game's ATK tree as the bridge reads it: the global root is an application named as the
// game, holding one frame named likewise with nothing to read in it, and the frame's focus
// events come once per change, in a toolkit window's order.
#include "accessibility/atk_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace accessibility {
namespace {

struct Recorded {
  std::vector<std::string> events;
};

// Notes a change as the state's name and its new value, such as "focused on", so that the steps
// below can compare plain strings.
void StateChanged(AtkObject*, gchar* state, gboolean on, gpointer data) {
  static_cast<Recorded*>(data)->events.push_back(std::string(state) + (on ? " on" : " off"));
}

void Activated(AtkObject*, gpointer data) { static_cast<Recorded*>(data)->events.push_back("activate"); }
void Deactivated(AtkObject*, gpointer data) { static_cast<Recorded*>(data)->events.push_back("deactivate"); }

// The child comes with a reference that the caller must release, hence the Owned around each call.
// Null when no tree has set a root.
AtkObject* Frame() {
  AtkObject* root = atk_get_root();
  return root != nullptr ? atk_object_ref_accessible_child(root, 0) : nullptr;
}

// ATK hands out the state set with a reference of its own, which Owned drops on return.
bool Has(AtkObject* object, AtkStateType state) {
  Owned<AtkStateSet> states(atk_object_ref_state_set(object));
  return atk_state_set_contains_state(states.get(), state) != FALSE;
}

TEST(AtkTree, IsOneApplicationHoldingOneEmptyFrameBothNamedAsTheGame) {
  AtkTree tree("Hollenby", false);
  AtkObject* root = atk_get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(atk_object_get_name(root), "Hollenby");
  EXPECT_EQ(atk_object_get_role(root), ATK_ROLE_APPLICATION);
  ASSERT_EQ(atk_object_get_n_accessible_children(root), 1);
  // Index 1 is one past the only child, so there is no object and no reference to release.
  EXPECT_EQ(atk_object_ref_accessible_child(root, 1), nullptr);
  Owned<AtkObject> frame(Frame());
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(atk_object_get_name(frame.get()), "Hollenby");
  EXPECT_EQ(atk_object_get_role(frame.get()), ATK_ROLE_FRAME);
  // Unlike the child lookup, asking for the parent adds no reference, so the result goes without
  // Owned.
  EXPECT_EQ(atk_object_get_parent(frame.get()), root);
  EXPECT_EQ(atk_object_get_index_in_parent(frame.get()), 0);
  EXPECT_EQ(atk_object_get_n_accessible_children(frame.get()), 0);
  // Nothing for a screen reader to read or echo keys into.
  EXPECT_FALSE(ATK_IS_TEXT(frame.get()));
  EXPECT_FALSE(ATK_IS_EDITABLE_TEXT(frame.get()));
  EXPECT_TRUE(ATK_IS_WINDOW(frame.get()));
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SHOWING, ATK_STATE_VISIBLE, ATK_STATE_FOCUSABLE}) {
    EXPECT_TRUE(Has(frame.get(), state)) << atk_state_type_get_name(state);
  }
  EXPECT_FALSE(Has(frame.get(), ATK_STATE_FOCUSED));
  EXPECT_FALSE(Has(frame.get(), ATK_STATE_ACTIVE));
}

TEST(AtkTree, LeavesNoRootBehind) {
  { AtkTree tree("Hollenby", true); }
  // The tree was destroyed at the closing brace above, so the root must already be unset here.
  EXPECT_EQ(atk_get_root(), nullptr);
}

TEST(AtkTree, StartsWithTheWindowsFocus) {
  AtkTree tree("Hollenby", true);
  Owned<AtkObject> frame(Frame());
  EXPECT_TRUE(Has(frame.get(), ATK_STATE_FOCUSED));
  EXPECT_TRUE(Has(frame.get(), ATK_STATE_ACTIVE));
}

TEST(AtkTree, SendsEachChangeOfFocusOnceInAWindowsOrder) {
  struct Step {
    bool focused;
    std::vector<std::string> events;
  };
  // A repeated state expects no events at all, and the last step shows that a full round of
  // gaining and losing focus can start over.
  const std::vector<Step> steps = {
      {true, {"activate", "active on", "focused on"}},      {true, {}},
      {false, {"focused off", "active off", "deactivate"}}, {false, {}},
      {true, {"activate", "active on", "focused on"}},
  };
  // Starts unfocused, so that the first step to true is a real change.
  AtkTree tree("Hollenby", false);
  Owned<AtkObject> frame(Frame());
  Recorded recorded;
  // Connected after the tree is built, so only what SetFocused sends is recorded. The handlers get
  // the address of recorded, which must stay valid while they are connected.
  g_signal_connect(frame.get(), "state-change", G_CALLBACK(StateChanged), &recorded);
  g_signal_connect(frame.get(), "activate", G_CALLBACK(Activated), &recorded);
  g_signal_connect(frame.get(), "deactivate", G_CALLBACK(Deactivated), &recorded);
  for (const Step& step : steps) {
    // Each step is compared with its own events alone, not with those of the steps before it.
    recorded.events.clear();
    tree.SetFocused(step.focused);
    EXPECT_EQ(recorded.events, step.events) << "to focused " << step.focused;
    EXPECT_EQ(Has(frame.get(), ATK_STATE_FOCUSED), step.focused);
  }
  // recorded is declared last and so destroyed first, before the frame's reference and the tree.
  // The handlers must go before that, or a signal sent while the tree is taken down would write to
  // a dead object.
  g_signal_handlers_disconnect_by_data(frame.get(), &recorded);
}

}  // namespace
}  // namespace accessibility
