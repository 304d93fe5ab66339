#include "platform/FileManager.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Text.h"

extern char** environ;

namespace platform {

bool ShowItemsInFileManager(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return false;
  // Without a session bus address GIO would try to start a bus of its own: there is no file
  // manager to talk to then.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const std::wstring& path : paths) {
    // The file's own bytes, percent-encoded where needed, so any name survives.
    gchar* uri = g_filename_to_uri(ToFsBytes(path).c_str(), nullptr, nullptr);
    if (uri == nullptr) continue;
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

namespace {

// Collects the end of `pid` apart, so that a program that runs for long leaves no zombie behind.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Starts the program args[0] (looked up in PATH) with exactly these arguments, no shell between.
pid_t Start(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return 0;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The C library reports a program that could not be run as a failure of the spawn itself.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// How long the desktop's opener may take to say it found nothing to open the address with. It
// hands the address on and ends within a fraction of a second on every desktop; where it runs the
// browser itself instead (no desktop known to it), it is still running then, and that is taken as
// success.
constexpr auto kOpenerVerdict = std::chrono::milliseconds(1500);

// True unless `pid` ends with a failure within the opener's verdict time. xdg-open starts and
// then finds no browser (status 3) or sees the one it tried fail (4) on a desktop without one,
// and that must lead to the address window as much as a missing opener does.
bool OpenerSucceeds(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
  while (true) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return true;  // not ours to collect after all: assume it ran
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ReapLater(pid);
  return true;
}

}  // namespace

bool OpenInBrowser(const std::wstring& url) {
  const std::string address = ToFsBytes(url);
  if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != 0) {
    // The user's own browser: what it does once started is its own affair.
    for (const auto& command : BrowserCommands(browser, address)) {
      if (const pid_t pid = Start(command); pid != 0) {
        ReapLater(pid);
        return true;
      }
    }
  }
  const pid_t opener = Start({"xdg-open", address});
  return opener != 0 && OpenerSucceeds(opener);
}

}  // namespace platform
