#pragma once
// One running copy per user: the first copy claims a per-user name that the kernel releases when
// the process ends, however it ends; a later copy finds the name taken and asks the first copy to
// show its window.
//
// Contract
//   - ClaimInstance(name) runs once, early, before other threads of the program exist.
//     Only: this copy holds the name; a thread answers requests from later copies until
//     ReleaseInstance. Second: another copy of this user holds it; a show request has been
//     handed to it; this copy should end. Unguarded: the name could not be claimed or is held
//     by a process of another user; this copy runs without the guard.
//   - Requests are taken only from processes of the same user; a request is answered by calling
//     the handler set with SetShowRequestHandler, on the guard's own thread. Without a handler
//     (the first copy has no main window yet) a request is dropped: nothing is brought forward.
//   - ReleaseInstance ends the guard's thread and gives the name up. Idempotent.
#include <functional>
#include <string>

namespace platform {

enum class InstanceRole { Only, Second, Unguarded };

InstanceRole ClaimInstance(const std::string& name);
void SetShowRequestHandler(std::function<void()> handler);
void ReleaseInstance();

}  // namespace platform
