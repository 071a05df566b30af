#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "bridge.h"
#include "desktop_facilities.h"
#include "main_window.h"
#include "page_bridge.h"
#include "scheme_handler.h"
#include "service_proxy.h"
#include "startup.h"

namespace lx {

// The window shows itself this long after creation if neither the interface's first content nor
// the page has shown it by then.
inline constexpr unsigned kShowFallbackMs = 3000;

struct ShellOptions {
  bool automation = false;                      // --automation: controllable by WebKitWebDriver
  unsigned show_fallback_ms = kShowFallbackMs;  // LX_SHELL_SHOW_FALLBACK_MS
};

// The GtkApplication (id red.od.urizodiz) and everything that lives on its event loop.
// Several copies of the program may run at once (G_APPLICATION_NON_UNIQUE): each has its own
// window and none needs a session bus.
class ShellApp {
 public:
  ShellApp(StartupConfig config, Bridge& bridge, ShellOptions options, RestartRequest& restart);
  ~ShellApp();
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Runs the event loop until the window closes or a restart is requested.
  int run(const char* program);

 private:
  static void on_startup(GApplication*, gpointer self);
  static void on_activate(GApplication*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  // Creates the web context and view and starts loading the interface.
  void start_page();
  // Shows the window unless it is already shown; traces `reason` when it shows it.
  void show_if_hidden(const char* reason);
  void create_main_window();
  WebKitWebContext* create_web_context();
  WebKitWebView* create_web_view();

  StartupConfig config_;
  Bridge& bridge_;
  ShellOptions options_;
  RestartRequest& restart_;
  GtkApplication* app_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned reference; the window holds another
  std::unique_ptr<ServiceProxy> proxy_;
  std::unique_ptr<SchemeHandler> scheme_;
  std::unique_ptr<PageBridge> page_;
  std::unique_ptr<MainWindow> window_;
  bool first_load_traced_ = false;
};

}  // namespace lx
