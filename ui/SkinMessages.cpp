/*
 * Reports a control's event to its parent through the event queue, so the parent's handler runs
 * after the control's own code has returned.
 */
#include "ui/SkinMessages.h"

#include <wx/window.h>

wxDEFINE_EVENT(EVT_HYPERLINK_CLICKED, wxCommandEvent);
wxDEFINE_EVENT(EVT_BANNER_CLICKED, wxCommandEvent);

namespace ui {

void PostToParent(wxWindow* control, const wxEventType& type, int message) {
  wxWindow* parent = control->GetParent();
  if (parent == nullptr) return;
  auto* event = new wxCommandEvent(type, control->GetId());
  event->SetInt(message);
  event->SetEventObject(control);
  // The queue takes ownership of the event.
  wxQueueEvent(parent->GetEventHandler(), event);
}

}  // namespace ui
