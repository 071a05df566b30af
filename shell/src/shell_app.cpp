#include "shell_app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <iostream>

#include "build_config.h"
#include "facilities.h"
#include "url_rules.h"

namespace lx {

namespace {

std::filesystem::path app_dir(const char* base) {
  return std::filesystem::path(base) / build::kProductName;
}

// The window icons (32, 128 and 256 pixels) from the embedded icon set.
GList* load_icons(const ResourceMap& icons) {
  GList* list = nullptr;
  for (const char* name : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const EmbeddedResource* entry = icons.find(name);
    if (entry == nullptr) continue;
    const auto bytes = decode_resource(*entry);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        list = g_list_append(list, g_object_ref(pixbuf));
      }
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  return list;
}

void fail_start(const std::string& what) {
  std::cerr << build::kProductName << ": " << what << '\n';
  std::exit(EXIT_FAILURE);
}

}  // namespace

ShellApp::ShellApp(StartupConfig config, Bridge& bridge, ShellOptions options,
                   RestartRequest& restart)
    : config_(std::move(config)),
      bridge_(bridge),
      options_(options),
      restart_(restart),
      app_(gtk_application_new(build::kIdentifier, G_APPLICATION_NON_UNIQUE)) {
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
}

ShellApp::~ShellApp() {
  window_.reset();
  if (view_ != nullptr) g_object_unref(view_);
  page_.reset();
  if (context_ != nullptr) g_object_unref(context_);
  scheme_.reset();
  proxy_.reset();
  g_object_unref(app_);
}

int ShellApp::run(const char* program) {
  // The shell's own switches are read by main(); GApplication sees only the program name.
  char* argv[] = {const_cast<char*>(program), nullptr};
  return g_application_run(G_APPLICATION(app_), 1, argv);
}

void ShellApp::on_startup(GApplication* app, gpointer self) {
  auto* me = static_cast<ShellApp*>(self);
  trace_startup("gtk-started");
  try {
    // The web process is the longest step of the start: it spawns now, as soon as GTK runs, and
    // loads the interface while the rest of the shell and the window are put together.
    me->start_page();
  } catch (const std::exception& error) {
    fail_start(std::string("cannot prepare the web view: ") + error.what());
  }
  try {
    register_updater_facility(me->bridge_);
    register_restart_facility(me->bridge_, app, me->restart_);
    register_opener_facility(me->bridge_);
  } catch (const std::exception& error) {
    fail_start(std::string("cannot register a facility: ") + error.what());
  }
}

void ShellApp::on_activate(GApplication*, gpointer self) {
  auto* me = static_cast<ShellApp*>(self);
  if (me->window_) {
    me->window_->show();
    return;
  }
  try {
    me->create_main_window();
  } catch (const std::exception& error) {
    fail_start(std::string("cannot create the main window: ") + error.what());
  }
}

WebKitWebContext* ShellApp::create_web_context() {
  // Web storage and caches of the page go next to the cookie jar, per user.
  const auto data_dir = app_dir(g_get_user_data_dir()) / "webkit";
  const auto cache_dir = app_dir(g_get_user_cache_dir()) / "webkit";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One single-page interface: no page cache, small memory cache.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  scheme_->install(context);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context;
}

WebKitWebView* ShellApp::create_web_view() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The interface is forms and tables: CPU painting serves it well, starts faster and keeps the
  // web process free of a GL context (which, with software GL, costs ~75 MB and ~0.3 s).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "user-content-manager", page_->content_manager(),
                                            "settings", settings, "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  return view;
}

void ShellApp::start_page() {
  proxy_ = std::make_unique<ServiceProxy>(config_.settings.service_origin,
                                          app_dir(g_get_user_data_dir()) / "cookies.sqlite");
  scheme_ = std::make_unique<SchemeHandler>(*config_.web, *proxy_);
  page_ = std::make_unique<PageBridge>(bridge_, config_.settings);
  context_ = create_web_context();
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(create_web_view()));
  page_->attach(view_);
  // The page's requests to the bridge are served by the loop, once every facility is registered.
  webkit_web_view_load_uri(view_, kStartUri);
  trace_startup("page-started");
}

void ShellApp::create_main_window() {
  window_ = std::make_unique<MainWindow>(app_, view_);
  window_->on_first_map([] { trace_startup("window-mapped"); });
  // The window and the view get their X resources now, while the web process starts, so that
  // showing them later is only a map.
  gtk_widget_realize(GTK_WIDGET(window_->window()));
  // The window appears as soon as the interface's first screen has content; the interface sizes
  // it afterwards for that screen.
  page_->on_first_content([this] {
    trace_startup("first-content");
    show_if_hidden("window-shown-on-first-content");
  });
  // Nothing on the first screen needs the window icons: they are decoded once the loop is idle.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer self) {
        auto* me = static_cast<ShellApp*>(self);
        if (me->window_) {
          GList* icons = load_icons(*me->config_.icons);
          if (icons != nullptr) gtk_window_set_icon_list(me->window_->window(), icons);
          g_list_free_full(icons, g_object_unref);
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);

  register_path_facility(bridge_);
  register_app_info_facility(bridge_, std::to_string(webkit_get_major_version()) + "." +
                                          std::to_string(webkit_get_minor_version()) + "." +
                                          std::to_string(webkit_get_micro_version()));
  register_event_facility(bridge_,
                          [this](const nlohmann::json& event) { page_->deliver_event(event); });
  window_->register_ops(bridge_);
  register_dialog_facility(bridge_, window_->window());

  // Should the interface never put content on screen (no interface, a broken build), the window
  // still appears.
  g_timeout_add(
      options_.show_fallback_ms,
      [](gpointer self) {
        static_cast<ShellApp*>(self)->show_if_hidden("window-shown-by-fallback");
        return G_SOURCE_REMOVE;
      },
      this);

  trace_startup("window-created");
}

void ShellApp::show_if_hidden(const char* reason) {
  if (!window_ || window_->shown()) return;
  window_->show();
  trace_startup(reason);
}

gboolean ShellApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool own_page = uri.starts_with("zo://app/") || uri == "about:blank";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (own_page || !webkit_navigation_action_is_user_gesture(action))) {
    return FALSE;
  }
  // A link the user followed out of the interface, or a new window: the system's handler opens
  // it (when the opener's rule allows); the shell's window stays on the interface.
  if (!own_page && webkit_navigation_action_is_user_gesture(action)) open_allowed_url(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void ShellApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* me = static_cast<ShellApp*>(self);
  if (event == WEBKIT_LOAD_FINISHED && !me->first_load_traced_) {
    me->first_load_traced_ = true;
    trace_startup("page-loaded");
  }
}

void ShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, build::kProductName);
  webkit_application_info_set_version(info, 0, 0, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* ShellApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  // One window: every browsing context the driver asks for is the main view.
  auto* me = static_cast<ShellApp*>(self);
  return me->window_ ? me->window_->view() : nullptr;
}

}  // namespace lx
