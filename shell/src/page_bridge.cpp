/*
 * Carries messages between the page's JavaScript and the native bridge. The constructor prepares a
 * content manager with the injected script and two message handlers, and the view created with it
 * must then be passed to attach. Until that happens, messages count as foreign and events are
 * dropped. Requests go through on_message to Bridge::dispatch and return as a reply to the page's
 * promise; events travel the other way as evaluated script.
 */
#include "page_bridge.h"

#include "build_config.h"
#include "scheme_handler.h"

namespace lx {

namespace {

// The script message handlers; the bootstrap script and the signal details below name them too.
constexpr const char* kHandlerName = "lx";
constexpr const char* kFirstContentHandlerName = "lxFirstContent";

bool is_own_page(WebKitWebView* view) {
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr && g_str_has_prefix(uri, "zo://app/");
}

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const Outcome& outcome) {
  const std::string text = outcome.to_json().dump(-1, ' ', true);
  JSCValue* value = jsc_value_new_from_json(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace

// The signal handlers receive this as a raw pointer, and bridge_ is a reference. The object must
// therefore stay at its address, and it and the bridge must live as long as messages can arrive.
PageBridge::PageBridge(const Bridge& bridge, const Settings& settings)
    : bridge_(bridge), manager_(webkit_user_content_manager_new()) {
  const std::string source = bootstrap_script(settings);
  // Limits the script to the shell's own pages; with the top-frame setting below, embedded frames
  // don't get the shell object from it.
  const gchar* const allow_list[] = {"zo://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  // The manager takes its own reference to the script, so the local one is released.
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         nullptr);
  g_signal_connect(manager_, "script-message-with-reply-received::lx", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler(manager_, kFirstContentHandlerName);
  g_signal_connect(manager_, "script-message-received::lxFirstContent",
                   G_CALLBACK(on_first_content_message), this);
}

// Builds the script once, so each page load sees the settings as they were at construction. In it,
// invoke sends missing args as null and rejects unless the answer has ok === true. A document
// reports first content at most once, either at DOMContentLoaded or from the observer, which
// disconnects before posting.
std::string PageBridge::bootstrap_script(const Settings& settings) {
  // `info` is replaced by a JSON object literal (ASCII only, whatever the settings contain).
  static constexpr std::string_view kTemplate = R"js((() => {
  const info = @INFO@;
  const handler = window.webkit.messageHandlers.lx;
  const deepFreeze = (value) => {
    if (value && typeof value === 'object') {
      Object.values(value).forEach(deepFreeze);
      Object.freeze(value);
    }
    return value;
  };
  const invoke = (op, args) =>
    handler.postMessage({ op, args: args === undefined ? null : args }).then((answer) => {
      if (answer && answer.ok === true) return answer.value;
      throw new Error(answer && typeof answer.error === 'string' ? answer.error : 'invalid answer');
    });
  const shell = deepFreeze({ shell: true, platform: info.platform, version: info.version,
    settings: info.settings, invoke });
  Object.defineProperty(window, '__LX_SHELL__', { value: shell, enumerable: false,
    writable: false, configurable: false });
  // The first screen: module scripts have run by DOMContentLoaded; should the root still be empty
  // then, its first child is awaited. Mutation records arrive while the window is hidden too.
  const firstContent = window.webkit.messageHandlers.lxFirstContent;
  document.addEventListener('DOMContentLoaded', () => {
    const root = document.getElementById('app');
    if (!root) return;
    if (root.firstElementChild) return void firstContent.postMessage(null);
    const watcher = new MutationObserver(() => {
      if (!root.firstElementChild) return;
      watcher.disconnect();
      firstContent.postMessage(null);
    });
    watcher.observe(root, { childList: true });
  }, { once: true });
})();
)js";
  const nlohmann::json info = {
      {"platform", "linux"},
      {"version", build::kVersion},
      {"settings", settings_to_json(settings)},
  };
  std::string script(kTemplate);
  // 6 is the length of "@INFO@". The marker has to remain in the template, or find returns npos
  // and replace throws.
  script.replace(script.find("@INFO@"), 6, info.dump(-1, ' ', true));
  return script;
}

// Returning TRUE tells WebKit the message is handled, even when the reply comes later.
gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  JSCContext* context = jsc_value_get_context(message);
  if (!is_own_page(me->view_)) {
    reply_with(reply, context, Outcome::failure("operation not permitted: foreign page"));
    return TRUE;
  }
  // Stays null if the message has no JSON form. Text that fails to parse gives a discarded value
  // instead of an exception, which must not unwind through WebKit's C code. Both cases are left to
  // dispatch.
  nlohmann::json request;
  if (gchar* text = jsc_value_to_json(message, 0)) {
    request = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
  }
  // The answer may come after this handler has returned, so both objects are kept alive until
  // then. The lambda releases them, so it has to run exactly once: a skipped call leaks them, and
  // a second would use released objects.
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  me->bridge_.dispatch(request, [reply, context](const Outcome& outcome) {
    reply_with(reply, context, outcome);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
  return TRUE;
}

// A reloaded page runs the script afresh and reports again, so the callback can run more than
// once.
void PageBridge::on_first_content_message(WebKitUserContentManager*, JSCValue*, gpointer self) {
  auto* me = static_cast<PageBridge*>(self);
  if (is_own_page(me->view_) && me->on_first_content_) me->on_first_content_();
}

void PageBridge::deliver_event(const nlohmann::json& event) const {
  if (view_ == nullptr) return;
  // The JSON text is inserted directly as a JavaScript expression. Nothing waits for the
  // evaluation, and script errors are not reported back.
  const std::string script = "window.dispatchEvent(new CustomEvent('lx-shell-event', { detail: " +
                             event.dump(-1, ' ', true) + " }));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace lx
