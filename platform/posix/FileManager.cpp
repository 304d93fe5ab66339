#include "platform/FileManager.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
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

// Starts the program args[0] (looked up in PATH) with exactly these arguments, no shell between.
bool Start(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The C library reports a program that could not be run as a failure of the spawn itself.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The browser, or the opener that hands the address on, may run for long: its end is collected
  // apart, so that it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool OpenInBrowser(const std::wstring& url) {
  const std::string address = ToFsBytes(url);
  if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != 0) {
    for (const auto& command : BrowserCommands(browser, address))
      if (Start(command)) return true;
  }
  return Start({"xdg-open", address});
}

}  // namespace platform
