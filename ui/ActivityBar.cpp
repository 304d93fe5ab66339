/*
 * A timer owned by the gauge calls Pulse on each tick, so the block moves only while that timer
 * runs.
 */
#include "ui/ActivityBar.h"

namespace ui {

CActivityBar::CActivityBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxGauge(parent, id, 100, pos, size, wxGA_HORIZONTAL | wxGA_SMOOTH), m_timer(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Pulse(); });
}

void CActivityBar::SetMarquee(bool on, int intervalMs) {
  if (on && intervalMs > 0) {
    // The first step shows at once, not after one interval.
    Pulse();
    m_timer.Start(intervalMs);
  } else {
    m_timer.Stop();
  }
}

}  // namespace ui
