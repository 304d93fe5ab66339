#pragma once
// Notices that the skinned controls post to their parent window.
//
// Each notice is a wxCommandEvent of its own event type, queued (not processed at once) on the
// parent, as a posted window message would be. The event carries:
//   GetInt()         the message number (WM_HYPERLINK_CLICKED or WM_BANNER_CLICKED),
//   GetId()          the control's id,
//   GetEventObject() the control that sent it (the "window handle" of the notice).
// Bind with parent->Bind(EVT_HYPERLINK_CLICKED, handler) or EVT_BANNER_CLICKED.
#include <wx/event.h>

#include "platform/MessageTarget.h"

namespace ui {

inline constexpr int WM_HYPERLINK_CLICKED = platform::kWmUser + 102;  // 1126
inline constexpr int WM_BANNER_CLICKED = platform::kWmUser + 103;     // 1127

}  // namespace ui

wxDECLARE_EVENT(EVT_HYPERLINK_CLICKED, wxCommandEvent);
wxDECLARE_EVENT(EVT_BANNER_CLICKED, wxCommandEvent);

namespace ui {

// Queues notice `message` of `type` from `control` on the control's parent; nothing without one.
void PostToParent(wxWindow* control, const wxEventType& type, int message);

}  // namespace ui
