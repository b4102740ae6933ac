#include "accessibility/atk_tree.h"

namespace accessibility {

namespace {

// --- the frame: the game's window, which takes the keys and shows nothing ---------------------

struct Frame {
  AtkObject parent;
  gboolean focused;
};
struct FrameClass {
  AtkObjectClass parent;
};

GType FrameType();

Frame* AsFrame(AtkObject* object) { return G_TYPE_CHECK_INSTANCE_CAST(object, FrameType(), Frame); }

gpointer frameParentClass = nullptr;

AtkStateSet* FrameStates(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(frameParentClass)->ref_state_set(object);
  // A frame with no text, caret or children: the screen reader has its name to say and nothing
  // to read or echo as keys go to the game.
  for (AtkStateType state :
       {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE}) {
    atk_state_set_add_state(states, state);
  }
  if (AsFrame(object)->focused) {
    atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

gint FrameIndex(AtkObject*) { return 0; }

void FrameClassInit(gpointer klass, gpointer) {
  frameParentClass = g_type_class_peek_parent(klass);
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = FrameStates;
  atk->get_index_in_parent = FrameIndex;
}

void FrameInit(GTypeInstance* instance, gpointer) { reinterpret_cast<Frame*>(instance)->focused = FALSE; }

// AtkWindow has no methods; implementing it gives the frame the window's activate and
// deactivate signals, which the bridge sends as window:activate and window:deactivate.
void WindowInterfaceInit(gpointer, gpointer) {}

GType FrameType() {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info = {sizeof(FrameClass), nullptr, nullptr,   FrameClassInit, nullptr, nullptr,
                            sizeof(Frame),      0,       FrameInit, nullptr};
    type = g_type_register_static(ATK_TYPE_OBJECT, "HollenbyFrame", &info, static_cast<GTypeFlags>(0));
    const GInterfaceInfo window = {WindowInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_WINDOW, &window);
  }
  return type;
}

// --- the application: the tree's root, whose one child is the frame -------------------------

struct Application {
  AtkObject parent;
  AtkObject* frame;  // not owned: the tree owns both
};
struct ApplicationClass {
  AtkObjectClass parent;
};

GType ApplicationType();

Application* AsApplication(AtkObject* object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, ApplicationType(), Application);
}

gint ApplicationChildren(AtkObject* object) { return AsApplication(object)->frame != nullptr ? 1 : 0; }

AtkObject* ApplicationChild(AtkObject* object, gint index) {
  AtkObject* frame = AsApplication(object)->frame;
  if (index != 0 || frame == nullptr) return nullptr;
  return ATK_OBJECT(g_object_ref(frame));
}

void ApplicationClassInit(gpointer klass, gpointer) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = ApplicationChildren;
  atk->ref_child = ApplicationChild;
}

void ApplicationInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<Application*>(instance)->frame = nullptr;
}

GType ApplicationType() {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info = {sizeof(ApplicationClass),
                            nullptr,
                            nullptr,
                            ApplicationClassInit,
                            nullptr,
                            nullptr,
                            sizeof(Application),
                            0,
                            ApplicationInit,
                            nullptr};
    type = g_type_register_static(ATK_TYPE_OBJECT, "HollenbyApplication", &info, static_cast<GTypeFlags>(0));
  }
  return type;
}

// --- ATK's global root and toolkit, asked for by the bridge --------------------------------

AtkObject* root = nullptr;  // the tree's application while a tree exists

AtkObject* Root() { return root; }
const gchar* ToolkitName() { return "SDL"; }
const gchar* ToolkitVersion() { return "2"; }

void InstallRoot(AtkObject* application) {
  // The class lives as long as the program: ATK's utilities are asked through it.
  static AtkUtilClass* util = [] {
    auto* klass = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    klass->get_root = Root;
    klass->get_toolkit_name = ToolkitName;
    klass->get_toolkit_version = ToolkitVersion;
    return klass;
  }();
  (void)util;
  root = application;
}

}  // namespace

AtkTree::AtkTree(const std::string& name, bool focused)
    : windowInterface_(g_type_default_interface_ref(ATK_TYPE_WINDOW)),
      application_(ATK_OBJECT(g_object_new(ApplicationType(), nullptr))),
      frame_(ATK_OBJECT(g_object_new(FrameType(), nullptr))) {
  atk_object_set_role(application_.get(), ATK_ROLE_APPLICATION);
  atk_object_set_name(application_.get(), name.c_str());
  atk_object_set_role(frame_.get(), ATK_ROLE_FRAME);
  atk_object_set_name(frame_.get(), name.c_str());
  atk_object_set_parent(frame_.get(), application_.get());
  AsApplication(application_.get())->frame = frame_.get();
  AsFrame(frame_.get())->focused = focused ? TRUE : FALSE;
  InstallRoot(application_.get());
}

AtkTree::~AtkTree() {
  root = nullptr;
  AsApplication(application_.get())->frame = nullptr;
  g_type_default_interface_unref(windowInterface_);
}

void AtkTree::SetFocused(bool focused) {
  Frame* frame = AsFrame(frame_.get());
  if ((frame->focused != FALSE) == focused) return;
  frame->focused = focused ? TRUE : FALSE;
  // In the order a toolkit's window sends them: the window first, then its focus.
  if (focused) {
    g_signal_emit_by_name(frame_.get(), "activate");
    atk_object_notify_state_change(frame_.get(), ATK_STATE_ACTIVE, TRUE);
    atk_object_notify_state_change(frame_.get(), ATK_STATE_FOCUSED, TRUE);
  } else {
    atk_object_notify_state_change(frame_.get(), ATK_STATE_FOCUSED, FALSE);
    atk_object_notify_state_change(frame_.get(), ATK_STATE_ACTIVE, FALSE);
    g_signal_emit_by_name(frame_.get(), "deactivate");
  }
}

}  // namespace accessibility
