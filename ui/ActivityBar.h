#pragma once
// CActivityBar: a bar that shows that work goes on, without telling how far it is (the
// marquee of a progress bar): a block sweeps along it at a set interval while it runs, and it
// stands still while it does not. Assistive technologies read it as a progress bar that is busy
// while the marquee runs.
#include <wx/gauge.h>
#include <wx/timer.h>

namespace ui {

class CActivityBar : public wxGauge {
 public:
  CActivityBar(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
  // Marquee on, one step every `intervalMs` milliseconds; 0 switches it off.
  void SetMarquee(bool on, int intervalMs);
  bool IsRunning() const { return m_timer.IsRunning(); }

 private:
  wxTimer m_timer;
};

}  // namespace ui
