#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "settings.h"

namespace lx {

// Connects the page to the bridge. At document start of every zo://app page it defines the frozen
// `window.__LX_SHELL__` ({shell, platform, version, settings, invoke}); `invoke(op, args)` posts
// {op, args} to the script message handler "lx" and settles with the shell's {ok, value | error}.
class PageBridge {
 public:
  PageBridge(const Bridge& bridge, const Settings& settings);

  // Sets up the content manager that the web view must be created with.
  WebKitUserContentManager* content_manager() const { return manager_; }

  // The view whose URI decides whether a message comes from the shell's own pages.
  void attach(WebKitWebView* view) { view_ = view; }

  // Hands an event {event, payload, id} to the page as the DOM event "lx-shell-event".
  void deliver_event(const nlohmann::json& event) const;

 private:
  // The script injected at document start.
  static std::string bootstrap_script(const Settings& settings);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  const Bridge& bridge_;
  WebKitUserContentManager* manager_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace lx
