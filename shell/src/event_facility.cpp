#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "facilities.h"

namespace lx {

namespace {

// Listeners the page registered, by id. The page receives every event emitted to a name it
// listens to, once per listener, as a DOM event "lx-shell-event" whose detail is
// {event, payload, id}.
class EventHub {
 public:
  explicit EventHub(std::function<void(const nlohmann::json&)> deliver)
      : deliver_(std::move(deliver)) {}

  std::uint64_t listen(std::string event) {
    const auto id = next_id_++;
    listeners_.emplace(id, std::move(event));
    return id;
  }

  bool unlisten(std::uint64_t id) { return listeners_.erase(id) > 0; }

  void emit(const std::string& event, const nlohmann::json& payload) const {
    for (const auto& [id, name] : listeners_) {
      if (name == event) deliver_({{"event", event}, {"payload", payload}, {"id", id}});
    }
  }

 private:
  std::function<void(const nlohmann::json&)> deliver_;
  std::map<std::uint64_t, std::string> listeners_;
  std::uint64_t next_id_ = 1;
};

nlohmann::json payload_of(const nlohmann::json& args) {
  return args.contains("payload") ? args.at("payload") : nlohmann::json();
}

}  // namespace

void register_event_facility(Bridge& bridge,
                             std::function<void(const nlohmann::json& event)> deliver) {
  auto hub = std::make_shared<EventHub>(std::move(deliver));
  const auto listen = [hub](const nlohmann::json& args) {
    return Outcome::success(hub->listen(string_arg(args, "event")));
  };
  const auto unlisten = [hub](const nlohmann::json& args) {
    const auto id = number_arg(args, "id");
    if (!(id >= 1 && id <= 1e15)) return Outcome::success(false);  // never issued
    return Outcome::success(hub->unlisten(static_cast<std::uint64_t>(id)));
  };
  bridge.add_sync("event.listen", listen);
  bridge.add_sync("event.unlisten", unlisten);
  bridge.add_sync("app.listen", listen);
  bridge.add_sync("app.unlisten", unlisten);
  bridge.add_sync("event.emit", [hub](const nlohmann::json& args) {
    hub->emit(string_arg(args, "event"), payload_of(args));
    return Outcome::success();
  });
  bridge.add_sync("event.emitTo", [hub](const nlohmann::json& args) {
    // "main" is the only window and the only surface; other targets have no listeners.
    if (string_arg(args, "target") == "main")
      hub->emit(string_arg(args, "event"), payload_of(args));
    return Outcome::success();
  });
}

}  // namespace lx
