/*
 * Hands URLs to the desktop's default handler and shows files in the file manager. A URL from a
 * caller has to pass is_openable_url before launch_default gets it, while reveal builds its own
 * file URIs. Revealing is a chain of asynchronous steps, from reveal to on_session_bus to
 * on_show_items, that pass along one heap-allocated RevealRequest. Whichever step ends the chain
 * deletes it, and a failure on the bus leads to open_folder instead of an error.
 */
#include <gio/gio.h>

#include <memory>
#include <string>

#include "desktop_facilities.h"
#include "url_rules.h"

namespace lx {

namespace {

// The caller owns the returned context and must unref it. Without a default display the result is
// null, and the launch goes ahead without a context.
GAppLaunchContext* launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                            : nullptr;
}

// Launches the default handler of `uri`; `done` gets nullptr on success or the error text.
void launch_default(const std::string& uri, std::function<void(const char* error)> done) {
  // The C callback carries only one pointer, so the function moves to the heap. The completion
  // lambda takes it back into a unique_ptr, which frees it on both the success and the error path.
  auto* callback = new std::function<void(const char*)>(std::move(done));
  GAppLaunchContext* context = launch_context();
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), context, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const char*)>> callback(
            static_cast<std::function<void(const char*)>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*callback)(nullptr);
        } else {
          (*callback)(error->message);
          g_error_free(error);
        }
      },
      callback);
  if (context != nullptr) g_object_unref(context);
}

// Wraps a responder so that a failure names its operation: with prefix "opener.openUrl: ", the
// error "x" arrives as "opener.openUrl: x". Successes pass through unchanged.
Respond fail_with_prefix(Respond respond, std::string prefix) {
  return [respond = std::move(respond), prefix = std::move(prefix)](Outcome outcome) {
    if (!outcome.ok) outcome.error = prefix + outcome.error;
    respond(std::move(outcome));
  };
}

void reply_launch(const Respond& respond, const char* error) {
  respond(error == nullptr ? Outcome::success() : Outcome::failure(error));
}

struct RevealRequest {
  std::string item_uri;
  std::string folder_uri;
  Respond respond;
};

// Fallback when no file manager answers on the session bus: open the containing folder.
void open_folder(RevealRequest* request) {
  // The lambda holds its own copy of respond because the launch completes after the request has
  // been deleted below.
  launch_default(request->folder_uri,
                 [respond = request->respond](const char* error) { reply_launch(respond, error); });
  delete request;
}

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<RevealRequest*>(data);
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // A null answer covers every failed call, including a missing service and the 5000 ms timeout.
  // Ownership of the request passes to open_folder, so it must not be touched afterwards.
  if (answer == nullptr) {
    open_folder(request);
    return;
  }
  g_variant_unref(answer);
  request->respond(Outcome::success());
  delete request;
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<RevealRequest*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) {
    open_folder(request);
    return;
  }
  // The "^as" format reads a null-terminated array, hence the trailing nullptr.
  const gchar* items[] = {request->item_uri.c_str(), nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items, request);
  // Drops only the reference from g_bus_get_finish; the pending call keeps the connection alive.
  g_object_unref(bus);
}

// Asks the file manager to show the item selected in its folder (org.freedesktop.FileManager1).
void reveal(const std::string& path, Respond respond) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gchar* parent = g_path_get_dirname(path.c_str());
  gchar* parent_uri = g_filename_to_uri(parent, nullptr, nullptr);
  auto* request = new RevealRequest{uri != nullptr ? uri : "",
                                    parent_uri != nullptr ? parent_uri : "", std::move(respond)};
  g_free(uri);
  g_free(parent);
  g_free(parent_uri);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, request);
}

}  // namespace

// True means that the launch was started, not that it succeeded: a later error is discarded.
bool open_allowed_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  launch_default(url, [](const char*) {});
  return true;
}

void register_opener_facility(Bridge& bridge) {
  bridge.add("opener.openUrl", [](const nlohmann::json& args, Respond respond) {
    const auto url = string_arg(args, "url");
    // This refusal spells out the prefix itself, since respond is wrapped only for the launch
    // below.
    if (!is_openable_url(url)) {
      respond(Outcome::failure("opener.openUrl: URL not allowed"));
      return;
    }
    launch_default(url, [respond = fail_with_prefix(std::move(respond), "opener.openUrl: ")](
                            const char* error) { reply_launch(respond, error); });
  });
  bridge.add("opener.revealItemInDir", [](const nlohmann::json& args, Respond respond) {
    const auto path = string_arg(args, "path");
    // g_filename_to_uri accepts only absolute paths, so a relative one is turned away here.
    if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      respond(Outcome::failure("opener.revealItemInDir: no such file: " + path));
      return;
    }
    reveal(path, fail_with_prefix(std::move(respond), "opener.revealItemInDir: "));
  });
}

}  // namespace lx
