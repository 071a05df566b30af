/*
 * Pins down how the bridge answers messages: refusal of operations that are not granted, failures
 * for malformed input, the switch that blocks window changes, single answers and event delivery.
 * Most tests build a fresh Bridge, register a few handlers, send JSON through call and compare the
 * JSON that comes back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "bridge.h"
#include "capabilities.h"
#include "facilities.h"

namespace {

using nlohmann::json;

// Dispatches one message and returns the answer the page would get.
json call(const lx::Bridge& bridge, const json& message) {
  // The answer has to arrive before dispatch returns. A handler that answers later fails the check
  // below, which is why the asynchronous test calls dispatch itself.
  std::optional<json> answer;
  bridge.dispatch(message, [&](const lx::Outcome& outcome) {
    EXPECT_FALSE(answer.has_value()) << "answered twice";
    answer = outcome.to_json();
  });
  EXPECT_TRUE(answer.has_value()) << "no answer";
  return answer.value_or(json());
}

json refused(const std::string& op) {
  return {{"ok", false}, {"error", "operation not permitted: " + op}};
}

TEST(Bridge, RefusesEveryOpOutsideTheCapabilitySet) {
  lx::Bridge bridge;
  lx::register_os_facility(bridge);
  // Matching is exact: the list includes a granted name in upper case, the same name with a
  // trailing space, and an empty name.
  for (const char* op : {"fs.readFile", "process.exit", "shell.execute", "window.close",
                         "window.destroy", "os.hostname", "OS.PLATFORM", "os.platform ", ""}) {
    EXPECT_EQ(call(bridge, {{"op", op}, {"args", json::object()}}), refused(op)) << op;
  }
}

TEST(Bridge, AnswersGrantedOpsAndMarksUnimplementedOnesUnsupported) {
  lx::Bridge bridge;
  lx::register_os_facility(bridge);
  // Arguments may be left out, as here, or be null, as in the next call.
  EXPECT_EQ(call(bridge, {{"op", "os.platform"}}), (json{{"ok", true}, {"value", "linux"}}));
  EXPECT_EQ(call(bridge, {{"op", "os.exeExtension"}, {"args", nullptr}}),
            (json{{"ok", true}, {"value", ""}}));
  // This operation is granted but has no handler here, so the answer is "unsupported" and not
  // "operation not permitted".
  EXPECT_EQ(call(bridge, {{"op", "menu.setAsAppMenu"}}),
            (json{{"ok", false}, {"error", "unsupported: menu.setAsAppMenu"}}));
}

TEST(Bridge, RejectsMalformedMessagesAndBadArguments) {
  lx::Bridge bridge;
  lx::register_path_facility(bridge);
  // In turn: null, a bare string, an object whose op is a number, and an array. Each must produce
  // a failure answer, not an exception out of dispatch.
  for (const json& message : {json(), json("os.platform"), json{{"op", 3}}, json::array()}) {
    const auto answer = call(bridge, message);
    EXPECT_EQ(answer.at("ok"), false) << message;
  }
  const auto answer = call(bridge, {{"op", "path.basename"}, {"args", {{"path", 7}}}});
  EXPECT_EQ(answer.at("ok"), false);
  EXPECT_EQ(answer.at("error"), "path.basename: path must be a string");
}

TEST(Bridge, RefusesWindowChangesWhenAskedButStillAnswersReads) {
  lx::Bridge bridge;
  int shown = 0;
  bridge.add_sync("window.show", [&](const json&) {
    ++shown;
    return lx::Outcome::success();
  });
  bridge.add_sync("window.title", [](const json&) { return lx::Outcome::success("t"); });

  bridge.set_refuse_window_changes(true);
  EXPECT_EQ(call(bridge, {{"op", "window.show"}}), refused("window.show"));
  // No handler is registered for window.setSize, yet the answer is the refusal and not
  // "unsupported", so the switch has to be tested before the handler is looked up.
  EXPECT_EQ(call(bridge, {{"op", "window.setSize"}}), refused("window.setSize"));
  EXPECT_EQ(call(bridge, {{"op", "window.title"}}).at("ok"), true);
  // The refused call must not have reached the handler.
  EXPECT_EQ(shown, 0);

  bridge.set_refuse_window_changes(false);
  EXPECT_EQ(call(bridge, {{"op", "window.show"}}).at("ok"), true);
  EXPECT_EQ(shown, 1);
}

TEST(Bridge, RegistrationOutsideTheSetOrTwiceFails) {
  lx::Bridge bridge;
  const auto noop = [](const json&) { return lx::Outcome::success(); };
  EXPECT_THROW(bridge.add_sync("fs.readFile", noop), lx::BridgeRegistrationError);
  // This first registration stands outside EXPECT_THROW because it must succeed; only the repeat
  // below is an error.
  bridge.add_sync("process.restart", noop);
  EXPECT_THROW(bridge.add_sync("process.restart", noop), lx::BridgeRegistrationError);
}

TEST(Bridge, AsynchronousHandlersAnswerOnceAndExceptionsBecomeErrors) {
  lx::Bridge bridge;
  // Keeps the respond callback alive after dispatch has returned, as an operation waiting for an
  // outside result would.
  lx::Respond later;
  bridge.add("opener.openUrl",
             [&](const json&, lx::Respond respond) { later = std::move(respond); });
  bridge.add("process.restart", [](const json&, const lx::Respond& respond) {
    // The answer goes out before the throw, so the exception must not cause a second one; call
    // would report that as "answered twice".
    respond(lx::Outcome::success(1));
    throw std::runtime_error("after answering");
  });

  std::vector<json> answers;
  bridge.dispatch({{"op", "opener.openUrl"}},
                  [&](const lx::Outcome& o) { answers.push_back(o.to_json()); });
  EXPECT_TRUE(answers.empty());
  later(lx::Outcome::success(true));
  // A second use of the same callback is ignored, so answers keeps the single success.
  later(lx::Outcome::failure("again"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (json{{"ok", true}, {"value", true}}));

  EXPECT_EQ(call(bridge, {{"op", "process.restart"}}), (json{{"ok", true}, {"value", 1}}));
}

TEST(Capabilities, WindowChangeOpsAreAllGranted) {
  int changes = 0;
  for (const auto op : lx::granted_ops()) {
    // Only granted operations are visited, so a window change that drops out of the granted set
    // lowers the count. Both totals below have to be updated together with the set.
    if (lx::is_window_change_op(op)) ++changes;
  }
  EXPECT_EQ(changes, 11);
  EXPECT_FALSE(lx::is_granted("process.exit"));
  EXPECT_EQ(lx::granted_ops().size(), 109u);
}

TEST(EventFacility, DeliversEmittedEventsToListenersOnly) {
  lx::Bridge bridge;
  std::vector<json> delivered;
  lx::register_event_facility(bridge, [&](const json& event) { delivered.push_back(event); });
  // The answer's value is the listener id, needed later to unlisten and repeated in each delivered
  // event.
  const auto id =
      call(bridge, {{"op", "event.listen"}, {"args", {{"event", "saved"}}}}).at("value");
  call(bridge, {{"op", "event.emit"}, {"args", {{"event", "other"}, {"payload", 1}}}});
  call(bridge, {{"op", "event.emitTo"},
                {"args", {{"target", "main"}, {"event", "saved"}, {"payload", 2}}}});
  call(bridge, {{"op", "event.unlisten"}, {"args", {{"id", id}}}});
  call(bridge, {{"op", "event.emit"}, {"args", {{"event", "saved"}, {"payload", 3}}}});
  // Of three emits only payload 2 arrives: payload 1 went to an event nobody listens to, and
  // payload 3 came after the listener was removed.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], (json{{"event", "saved"}, {"payload", 2}, {"id", id}}));
}

}  // namespace
