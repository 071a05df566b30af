#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lx {

// The answer to one operation: {ok: true, value} or {ok: false, error}.
struct Outcome {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Outcome success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static Outcome failure(std::string error) { return {false, nullptr, std::move(error)}; }
  nlohmann::json to_json() const;
};

using Respond = std::function<void(Outcome)>;
// A handler answers exactly once through `respond`, now or later (asynchronous operations).
using Handler = std::function<void(const nlohmann::json& args, Respond respond)>;
using SyncHandler = std::function<Outcome(const nlohmann::json& args)>;

struct BridgeRegistrationError : std::logic_error {
  using std::logic_error::logic_error;
};

// Routes the page's requests {op, args} to the facilities that registered handlers. An op outside
// the grant table is refused ("operation not permitted: <op>"); a granted op that no facility
// implements on this platform answers "unsupported: <op>".
class Bridge {
 public:
  // Throws BridgeRegistrationError for an op outside the grant table or registered twice.
  void add(std::string_view op, Handler handler);
  void add_sync(std::string_view op, SyncHandler handler);

  // Test switch: refuse every window change op as if it were not granted.
  void set_refuse_window_changes(bool refuse) { refuse_window_changes_ = refuse; }

  void dispatch(const nlohmann::json& message, const Respond& reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
  bool refuse_window_changes_ = false;
};

// Reads a member of an argument object, with a uniform error text when it is missing or of the
// wrong type (thrown as std::invalid_argument and turned into a failure by the bridge).
double number_arg(const nlohmann::json& args, const char* name);
bool bool_arg(const nlohmann::json& args, const char* name);
std::string string_arg(const nlohmann::json& args, const char* name);

}  // namespace lx
