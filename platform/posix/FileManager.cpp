#include "platform/FileManager.h"

#include <gio/gio.h>

#include "platform/Text.h"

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

}  // namespace platform
