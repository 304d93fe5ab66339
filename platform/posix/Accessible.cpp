#include "platform/Accessible.h"

#include <map>

#include <gtk/gtk.h>

#include "platform/Text.h"

namespace platform {

namespace {
AtkObject* AccessibleOf(void* widget) {
  GtkWidget* gtkWidget = static_cast<GtkWidget*>(widget);
  if (gtkWidget == nullptr || !GTK_IS_WIDGET(gtkWidget)) return nullptr;
  return gtk_widget_get_accessible(gtkWidget);
}

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::Link: return ATK_ROLE_LINK;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::Table: return ATK_ROLE_TABLE;
    case AccessibleRole::ColumnHeader: return ATK_ROLE_TABLE_COLUMN_HEADER;
  }
  return ATK_ROLE_UNKNOWN;
}

// GTK computes an accessible's states from its widget each time they are asked for and offers no
// way to add one, so the class's state function of every accessible we mark busy is wrapped once:
// the toolkit's states, plus "busy" for an object that carries our mark.
constexpr char kBusyMark[] = "quorvex-accessible-busy";
using StateSetFunction = AtkStateSet* (*)(AtkObject*);
std::map<GType, StateSetFunction>& WrappedClasses() {
  static std::map<GType, StateSetFunction> classes;
  return classes;
}

AtkStateSet* StatesWithBusy(AtkObject* object) {
  StateSetFunction original = nullptr;
  for (GType type = G_OBJECT_TYPE(object); type != 0 && original == nullptr; type = g_type_parent(type)) {
    auto found = WrappedClasses().find(type);
    if (found != WrappedClasses().end()) original = found->second;
  }
  AtkStateSet* states = original != nullptr ? original(object) : atk_state_set_new();
  if (g_object_get_data(G_OBJECT(object), kBusyMark) != nullptr) atk_state_set_add_state(states, ATK_STATE_BUSY);
  return states;
}

void WrapStates(AtkObject* object) {
  AtkObjectClass* objectClass = ATK_OBJECT_GET_CLASS(object);
  if (objectClass->ref_state_set == StatesWithBusy) return;
  WrappedClasses()[G_OBJECT_TYPE(object)] = objectClass->ref_state_set;
  objectClass->ref_state_set = StatesWithBusy;
}
}  // namespace

void SetAccessibleRole(void* widget, AccessibleRole role) {
  if (AtkObject* object = AccessibleOf(widget)) atk_object_set_role(object, AtkRoleOf(role));
}

void SetAccessibleName(void* widget, const std::wstring& name) {
  AtkObject* object = AccessibleOf(widget);
  if (object == nullptr) return;
  const std::string text = ToUtf8(name);
  // Setting a name announces a change; a figure that is set again to what it shows stays quiet.
  const char* current = atk_object_get_name(object);
  if (current != nullptr && text == current) return;
  atk_object_set_name(object, text.c_str());
}

void SetAccessibleDescription(void* widget, const std::wstring& description) {
  AtkObject* object = AccessibleOf(widget);
  if (object == nullptr) return;
  const std::string text = ToUtf8(description);
  const char* current = atk_object_get_description(object);
  if (current != nullptr && text == current) return;
  atk_object_set_description(object, text.c_str());
}

void SetAccessibleBusy(void* widget, bool busy) {
  AtkObject* object = AccessibleOf(widget);
  if (object == nullptr) return;
  const bool was = g_object_get_data(G_OBJECT(object), kBusyMark) != nullptr;
  if (was == busy) return;
  WrapStates(object);
  g_object_set_data(G_OBJECT(object), kBusyMark, busy ? GINT_TO_POINTER(1) : nullptr);
  atk_object_notify_state_change(object, ATK_STATE_BUSY, busy);
}

double TextScale() {
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen != nullptr ? gdk_screen_get_resolution(screen) : -1;
  return resolution > 96 ? resolution / 96 : 1;
}

}  // namespace platform
