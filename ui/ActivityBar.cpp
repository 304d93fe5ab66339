#include "ui/ActivityBar.h"

#include "platform/Accessible.h"

namespace ui {

CActivityBar::CActivityBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxGauge(parent, id, 100, pos, size, wxGA_HORIZONTAL | wxGA_SMOOTH), m_timer(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Pulse(); });
  platform::SetAccessibleRole(GetHandle(), platform::AccessibleRole::ProgressBar);
  platform::SetAccessibleName(GetHandle(), L"Scanning");
}

void CActivityBar::SetMarquee(bool on, int intervalMs) {
  if (on && intervalMs > 0) {
    Pulse();
    m_timer.Start(intervalMs);
  } else {
    m_timer.Stop();
  }
  // A sweeping bar has no value to read out; "busy" is what it tells.
  platform::SetAccessibleBusy(GetHandle(), m_timer.IsRunning());
}

}  // namespace ui
