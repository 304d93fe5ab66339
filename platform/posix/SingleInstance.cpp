#include "platform/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

// The name is a socket in the abstract namespace (no file anywhere, so no stale lock after a
// crash and nothing planted in a shared folder): the kernel frees it with the last descriptor.
// The abstract namespace is shared by all users of the network namespace, so the name carries
// the user id, and both sides check the peer's credentials: another user can neither raise our
// window nor pass for a running copy of ours.
namespace {

constexpr char kShowRequest = 'S';

std::mutex g_mutex;
std::function<void()> g_handler;
int g_listener = -1;
int g_wake[2] = {-1, -1};
std::thread g_thread;

bool FillAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
  const std::string full = name + "." + std::to_string(::geteuid());
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (full.size() + 1 > sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + 1, full.data(), full.size());  // sun_path[0] = 0: abstract
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::geteuid();
}

void Serve(int listener, int wake) {
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    if (PeerIsSameUser(peer)) {
      // A peer that connects and says nothing must not hold the guard up.
      pollfd in{peer, POLLIN, 0};
      char request = 0;
      if (::poll(&in, 1, 2000) > 0 && ::read(peer, &request, 1) == 1 && request == kShowRequest) {
        std::function<void()> handler;
        {
          std::lock_guard lock(g_mutex);
          handler = g_handler;
        }
        if (handler) handler();
      }
    }
    ::close(peer);
  }
}

}  // namespace

InstanceRole ClaimInstance(const std::string& name) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!FillAddress(name, address, length)) return InstanceRole::Unguarded;

  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return InstanceRole::Unguarded;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    if (::listen(listener, 8) != 0 || ::pipe2(g_wake, O_CLOEXEC) != 0) {
      ::close(listener);
      return InstanceRole::Unguarded;
    }
    g_listener = listener;
    g_thread = std::thread(Serve, g_listener, g_wake[0]);
    return InstanceRole::Only;
  }
  const int bindError = errno;
  ::close(listener);
  if (bindError != EADDRINUSE) return InstanceRole::Unguarded;

  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return InstanceRole::Unguarded;
  InstanceRole role = InstanceRole::Unguarded;
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0 && PeerIsSameUser(client)) {
    const char request = kShowRequest;
    if (::send(client, &request, 1, MSG_NOSIGNAL) == 1) role = InstanceRole::Second;
  }
  // A holder that does not answer, or answers as another user, is not a copy of ours that could
  // show a window: this copy runs without the guard rather than not at all.
  ::close(client);
  return role;
}

// The first copy shows its own window when asked: the handle is not needed here.
void PublishInstanceWindow(std::uintptr_t, std::function<void()> show) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(show);
}

void ReleaseInstance() {
  if (g_thread.joinable()) {
    const char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &stop, 1);
    g_thread.join();
  }
  for (int* fd : {&g_listener, &g_wake[0], &g_wake[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  PublishInstanceWindow(0, nullptr);
}

}  // namespace platform
