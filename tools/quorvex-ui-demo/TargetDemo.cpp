// The window's message target driven by scanning-like threads, with the window's event loop
// running. Prints:
//   "nested B" when a send arrived while the handler of an earlier send ran a modal dialog, and
//              was handled inside that dialog's loop (it ends the dialog);
//   "A 7"      the earlier send's result, once its modal dialog ended;
//   "order N"  N sends from two threads were all handled, each thread's in its order;
//   "released 0 handled 0" a send to a target destroyed before it was handled returned 0 and
//              never ran.
#include "TargetDemo.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include "ui/WindowTarget.h"

namespace demo {

namespace {
void Say(const std::string& line) { std::cout << line << std::endl; }
}  // namespace

int RunTarget() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  wxDialog* nested = nullptr;
  std::atomic<bool> nestedStarted{false};
  constexpr long kPerThread = 20000;
  long last[2] = {-1, -1};
  long handled = 0;
  bool inOrder = true;
  std::atomic<int> lateHandled{0};

  auto target = std::make_unique<ui::CWindowTarget>([&](const platform::Message& message) -> platform::LResult {
    const auto w = message.wParam;
    const auto l = message.lParam;
    switch (message.id) {
      case 1: {
        wxDialog dialog(nullptr, wxID_ANY, "nested");
        nested = &dialog;
        nestedStarted = true;
        const int result = dialog.ShowModal();
        nested = nullptr;
        return result;
      }
      case 2:
        Say(nested != nullptr ? "nested B" : "outside B");
        if (nested != nullptr) nested->EndModal(7);
        return 2;
      case 3:
        inOrder = inOrder && l == last[w] + 1;
        last[w] = l;
        ++handled;
        return 0;
      case 4:
        ++lateHandled;
        return 4;
    }
    return 0;
  });

  std::thread driver([&, handle = target->Handle()] {
    std::thread a([&] { Say("A " + std::to_string(platform::Send(handle, 1, 0, 0))); });
    while (!nestedStarted) std::this_thread::yield();
    platform::Send(handle, 2, 0, 0);
    a.join();

    std::thread t0([&] { for (long i = 0; i < kPerThread; ++i) platform::Send(handle, 3, 0, i); });
    std::thread t1([&] { for (long i = 0; i < kPerThread; ++i) platform::Send(handle, 3, 1, i); });
    t0.join();
    t1.join();
    wxTheApp->CallAfter([&] {
      Say(inOrder ? "order " + std::to_string(handled) : "order broken");
      // The window goes away while a send is on its way: it must come back with 0, unhandled.
      std::thread late([&, handle] {
        const platform::LResult r = platform::Send(handle, 4, 0, 0);
        Say("released " + std::to_string(r) + " handled " + std::to_string(lateHandled.load()));
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      target.reset();
      late.join();
      loop.ScheduleExit(0);
    });
  });
  loop.Run();
  driver.join();
  return 0;
}

}  // namespace demo
