#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "settings.h"

namespace lx {

// Connects the page to the bridge. At document start of every zo://app page it defines the frozen
// `window.__LX_SHELL__` ({shell, platform, version, settings, invoke}); `invoke(op, args)` posts
// {op, args} to the script message handler "lx" and settles with the shell's {ok, value | error}.
// The same script reports, through the handler "lxFirstContent", the moment the interface's root
// element (#app) first holds content: the first screen is ready to be painted.
class PageBridge {
 public:
  PageBridge(const Bridge& bridge, const Settings& settings);

  // Sets up the content manager that the web view must be created with.
  WebKitUserContentManager* content_manager() const { return manager_; }

  // The view whose URI decides whether a message comes from the shell's own pages.
  void attach(WebKitWebView* view) { view_ = view; }

  // Hands an event {event, payload, id} to the page as the DOM event "lx-shell-event".
  void deliver_event(const nlohmann::json& event) const;

  // Called once a page of the shell reports that its root element has content.
  void on_first_content(std::function<void()> callback) { on_first_content_ = std::move(callback); }

 private:
  // The script injected at document start.
  static std::string bootstrap_script(const Settings& settings);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_first_content_message(WebKitUserContentManager*, JSCValue*, gpointer self);

  const Bridge& bridge_;
  WebKitUserContentManager* manager_;
  WebKitWebView* view_ = nullptr;
  std::function<void()> on_first_content_;
};

}  // namespace lx
