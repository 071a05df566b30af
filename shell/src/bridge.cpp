/*
 * Checks, routes and answers the page's requests. Facilities register handlers through add or
 * add_sync, and dispatch looks each request up by its op and hands the handler a respond callback
 * that passes on one answer at most. Handlers read arguments with number_arg, bool_arg and
 * string_arg, whose exceptions dispatch turns into failures.
 */
#include "bridge.h"

#include <memory>
#include <stdexcept>

#include "capabilities.h"

namespace lx {

nlohmann::json Outcome::to_json() const {
  if (ok) return {{"ok", true}, {"value", value}};
  return {{"ok", false}, {"error", error}};
}

void Bridge::add(std::string_view op, Handler handler) {
  if (!is_granted(op)) {
    throw BridgeRegistrationError("operation outside the capability set: " + std::string(op));
  }
  // emplace leaves an existing entry alone, so the first handler stays in place when a second
  // registration throws.
  if (!handlers_.emplace(std::string(op), std::move(handler)).second) {
    throw BridgeRegistrationError("operation registered twice: " + std::string(op));
  }
}

void Bridge::add_sync(std::string_view op, SyncHandler handler) {
  add(op, [handler = std::move(handler)](const nlohmann::json& args, const Respond& respond) {
    respond(handler(args));
  });
}

void Bridge::dispatch(const nlohmann::json& message, const Respond& reply) const {
  // Whatever a handler does, the page gets exactly one answer.
  auto answered = std::make_shared<bool>(false);
  const Respond respond = [reply, answered](Outcome outcome) {
    if (*answered) return;
    *answered = true;
    reply(std::move(outcome));
  };
  const auto op_it = message.is_object() ? message.find("op") : message.end();
  if (!message.is_object() || op_it == message.end() || !op_it->is_string()) {
    respond(Outcome::failure("invalid message: expected {op, args}"));
    return;
  }
  const auto op = op_it->get<std::string>();
  // The switch is read on each request, so it also covers handlers registered before it was set.
  if (!is_granted(op) || (refuse_window_changes_ && is_window_change_op(op))) {
    respond(Outcome::failure("operation not permitted: " + op));
    return;
  }
  const auto handler = handlers_.find(op);
  if (handler == handlers_.end()) {
    respond(Outcome::failure("unsupported: " + op));
    return;
  }
  static const nlohmann::json kNoArgs = nlohmann::json::object();
  const auto args_it = message.find("args");
  // Both branches are const lvalues, so nothing is copied: args may point into message, and a
  // handler that answers later must copy what it needs before returning.
  const auto& args = args_it == message.end() || args_it->is_null() ? kNoArgs : *args_it;
  try {
    handler->second(args, respond);
  } catch (const std::exception& error) {
    // This covers exceptions thrown during the call itself; if the handler had already answered,
    // the flag drops this failure.
    respond(Outcome::failure(op + ": " + error.what()));
  }
}

namespace {

// Returns a reference into args. A member that is present but null passes here and then fails the
// caller's type check.
const nlohmann::json& member(const nlohmann::json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) {
    throw std::invalid_argument(std::string("missing argument ") + name);
  }
  return args.at(name);
}

}  // namespace

double number_arg(const nlohmann::json& args, const char* name) {
  const auto& value = member(args, name);
  if (!value.is_number()) throw std::invalid_argument(std::string(name) + " must be a number");
  return value.get<double>();
}

bool bool_arg(const nlohmann::json& args, const char* name) {
  const auto& value = member(args, name);
  if (!value.is_boolean()) throw std::invalid_argument(std::string(name) + " must be a boolean");
  return value.get<bool>();
}

std::string string_arg(const nlohmann::json& args, const char* name) {
  const auto& value = member(args, name);
  if (!value.is_string()) throw std::invalid_argument(std::string(name) + " must be a string");
  return value.get<std::string>();
}

}  // namespace lx
