#pragma once
// One running copy per user: the first copy claims a name that the system releases when the
// process ends, however it ends; a later copy finds the name taken, brings the first copy's main
// window forward, and should end.
//
// How the window comes forward differs between the systems, and PublishInstanceWindow takes what
// both need, so callers do the same on each:
//   - Linux: the name is a per-user socket. A later copy sends a request; the first copy answers
//     it on the guard's own thread by calling the `show` handler. The window handle is not used.
//   - Windows: the name is a 4-byte file mapping backed by the paging file that holds the main
//     window's handle. A later copy reads it and shows, restores (when minimised), raises and
//     activates that window itself. The `show` handler is not used.
//
// Contract
//   - ClaimInstance(name) runs once, early, before other threads of the program exist.
//     Only: this copy holds the name. Second: another copy holds it; its window has been asked to
//     come forward when it has published one (nothing is touched otherwise); this copy should end
//     with status 0. Unguarded: the name could not be claimed (or, on Linux, is held by a process
//     of another user); this copy runs without the guard and publishes nothing.
//   - PublishInstanceWindow(window, show): from the moment the main window exists, a later start
//     brings it forward. `window` is the window's native handle as an opaque number (HWND on
//     Windows); `show` runs on the guard's thread (Linux). (0, nullptr) withdraws the window: a
//     later start then brings nothing forward. Does nothing unless this copy is the Only one.
//   - ReleaseInstance gives the name up (and ends the guard's thread). Idempotent.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class InstanceRole { Only, Second, Unguarded };

InstanceRole ClaimInstance(const std::string& name);
void PublishInstanceWindow(std::uintptr_t window, std::function<void()> show);
void ReleaseInstance();

}  // namespace platform
