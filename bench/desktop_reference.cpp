// The reference the desktop shell's start-up is measured against: the least a GTK 3 +
// WebKitGTK 4.1 program does to put a window with a web page on screen. One window, one web view
// on a blank page; the window is shown once the page has loaded, as the shell shows its window
// once the interface has content. Painting is on the CPU, as in the shell, so that both programs
// carry the same kind of web process.
//
// With LX_SHELL_TRACE_STARTUP=1 it prints the same start-up lines as the shell on stderr:
//   desktop-reference: startup <event> wall=<unix seconds>
// for main, window-mapped and page-loaded.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace {

bool tracing = false;

void trace(const char* event) {
  if (!tracing) return;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::fprintf(stderr, "desktop-reference: startup %s wall=%lld.%06ld\n", event,
               static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000);
}

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer) {
  trace("window-mapped");
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_map), nullptr);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  trace("page-loaded");
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), window);
  gtk_widget_show(GTK_WIDGET(window));
}

void on_activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "desktop reference");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>blank</title>",
                            "about:blank");

  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  tracing = g_strcmp0(g_getenv("LX_SHELL_TRACE_STARTUP"), "1") == 0;
  trace("main");
  GtkApplication* app = gtk_application_new("example.desktop.reference", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
