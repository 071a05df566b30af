/*
 * Keeps in memory what simulated requests should meet, written by set and clear and read by draw,
 * review, qr and nextPublishStep. set checks a JSON body, builds a new plan from it and stores
 * that plan whole. draw and nextPublishStep use up scripted entries and so change the plan, while
 * review and qr hand out copies. The public methods of Faults take the one mutex themselves, so
 * none of them may call another while holding it. Bad input leaves set as a ControlError.
 */
#include "faults.h"

#include <algorithm>

namespace sandbox {
namespace {

using nlohmann::json;

ControlError badPlan(const std::string& message) { return {400, "bad_input", message}; }

// Reads an optional whole number. A missing key gives the fallback, but a key holding null counts
// as present and is refused, as are -1 and 1.5.
int64_t nonNegative(const json& body, const char* key, int64_t fallback) {
  if (!body.contains(key)) {
    return fallback;
  }
  const auto& value = body.at(key);
  if (!value.is_number_integer() || value.get<int64_t>() < 0) {
    throw badPlan(std::string(key) + " 必须是非负整数");
  }
  return value.get<int64_t>();
}

std::string optionalText(const json& body, const char* key, const std::string& fallback) {
  if (!body.contains(key)) {
    return fallback;
  }
  if (!body.at(key).is_string()) {
    throw badPlan(std::string(key) + " 必须是文本");
  }
  return body.at(key).get<std::string>();
}

// Turns one script or failure entry into an Outcome. A plain string sets just the kind and takes
// holdMs from the caller, while an object may also give status, message, code and its own holdMs.
// An object without an outcome key ends up with an empty kind, which the list check below refuses.
Outcome parseOutcome(const json& entry, int64_t holdMs) {
  Outcome outcome;
  outcome.holdMs = holdMs;
  if (entry.is_string()) {
    outcome.kind = entry.get<std::string>();
  } else if (entry.is_object()) {
    outcome.kind = optionalText(entry, "outcome", "");
    outcome.message = optionalText(entry, "message", "");
    outcome.code = optionalText(entry, "code", "");
    outcome.httpStatus = static_cast<int>(nonNegative(entry, "status", 502));
    outcome.holdMs = nonNegative(entry, "holdMs", holdMs);
  } else {
    throw badPlan("脚本的每一项必须是结果名称或对象");
  }
  static const std::vector<std::string> kinds = {"ok",      "5xx",      "no-answer",
                                                 "refused", "business", "risk"};
  if (std::find(kinds.begin(), kinds.end(), outcome.kind) == kinds.end()) {
    throw badPlan("未知的结果：" + outcome.kind);
  }
  if (outcome.kind == "5xx" && (outcome.httpStatus < 500 || outcome.httpStatus > 599)) {
    throw badPlan("status 必须在 500 到 599 之间");
  }
  if (outcome.kind == "business" && outcome.message.empty()) {
    outcome.message = "系统繁忙，请稍后再试";
  }
  return outcome;
}

// Writes just the keys that the kind uses, under the names parseOutcome reads, so an entry shown
// by describe can be sent back in a script.
json outcomeJson(const Outcome& outcome) {
  json entry = {{"outcome", outcome.kind}};
  if (outcome.kind == "5xx") {
    entry["status"] = outcome.httpStatus;
  }
  if (outcome.kind == "business") {
    entry["message"] = outcome.message;
    if (!outcome.code.empty()) {
      entry["code"] = outcome.code;
    }
  }
  if (outcome.kind == "no-answer") {
    entry["holdMs"] = outcome.holdMs;
  }
  return entry;
}

}  // namespace

const std::vector<std::string>& operationNames() {
  static const std::vector<std::string> names = {
      "login", "profile",         "publish-auth", "auth-status",    "authorize",      "publish",
      "query", "delist",          "relist",       "update",         "list-goods",     "resubmit",
      "games", "game-attributes", "catalog",      "publish-config", "publish-servers"};
  return names;
}

void Faults::set(const std::string& platform, const std::string& operation, const json& body) {
  if (platform != "pangxie" && platform != "panzhi") {
    throw ControlError(404, "not_found", "未知的平台：" + platform);
  }
  if (!body.is_object()) {
    throw badPlan("请求体必须是 JSON 对象");
  }
  const std::lock_guard lock(mutex_);
  auto& plan = platforms_[platform];
  if (operation == "review") {
    ReviewPlan review;
    review.mode = optionalText(body, "mode", "pass");
    if (review.mode != "pass" && review.mode != "reject" && review.mode != "never") {
      throw badPlan("mode 只能是 pass、reject 或 never");
    }
    // The default wait depends on the mode read above: 30 seconds for pass, 0 for reject and
    // never. A body that holds nothing but mode reject therefore rejects without delay.
    review.afterSeconds = nonNegative(body, "afterSeconds", review.mode == "pass" ? 30 : 0);
    review.reason = optionalText(body, "reason", review.reason);
    plan.review = review;
    return;
  }
  if (operation == "qr") {
    QrPlan qr;
    qr.lifetimeSeconds = nonNegative(body, "lifetimeSeconds", qr.lifetimeSeconds);
    if (body.contains("autoScan")) {
      if (!body.at("autoScan").is_boolean()) {
        throw badPlan("autoScan 必须是布尔值");
      }
      qr.autoScan = body.at("autoScan").get<bool>();
    }
    qr.result = optionalText(body, "result", qr.result);
    // Platform copies this text into the authorization's status and compares it with its own
    // constants, so a new value here also needs handling in finishAuthorize.
    if (qr.result != "授权成功" && qr.result != "授权失败" && qr.result != "需人工处理") {
      throw badPlan("result 只能是 授权成功、授权失败 或 需人工处理");
    }
    qr.resultAfterSeconds = nonNegative(body, "resultAfterSeconds", qr.resultAfterSeconds);
    plan.qr = qr;
    return;
  }
  if (operation == "publish-step") {
    if (platform != "panzhi") {
      throw badPlan("只有盼之有发布步骤脚本");
    }
    if (!body.contains("script") || !body.at("script").is_array()) {
      throw badPlan("script 必须是数组");
    }
    // Steps gather in a local queue first, so one refused entry leaves the earlier script in
    // place.
    std::deque<std::string> steps;
    for (const auto& step : body.at("script")) {
      static const std::vector<std::string> allowed = {"ok", "重新提交账号密码", "人工处理",
                                                       "重新发布"};
      if (!step.is_string() ||
          std::find(allowed.begin(), allowed.end(), step.get<std::string>()) == allowed.end()) {
        throw badPlan("script 的每一项只能是 ok、重新提交账号密码、人工处理 或 重新发布");
      }
      steps.push_back(step.get<std::string>());
    }
    plan.publishSteps = steps;
    return;
  }
  const auto& names = operationNames();
  if (std::find(names.begin(), names.end(), operation) == names.end()) {
    throw ControlError(404, "not_found", "未知的操作：" + operation);
  }
  // Built apart from the stored plan and moved in at the end, so a refused body leaves the old
  // plan working. A successful one replaces it entirely: omitted keys return to their defaults,
  // and the random state and the drawn count start afresh.
  OperationPlan op;
  if (body.contains("latency")) {
    const auto& latency = body.at("latency");
    if (!latency.is_object()) {
      throw badPlan("latency 必须是对象");
    }
    op.fixedMs = nonNegative(latency, "fixedMs", 0);
    op.jitterMs = nonNegative(latency, "jitterMs", 0);
  }
  // Must be read before the failure and the script, which use it as their fallback. With holdMs
  // 5000, a script entry no-answer holds for 5000 ms and not 120000.
  op.holdMs = nonNegative(body, "holdMs", op.holdMs);
  if (body.contains("failureRate")) {
    const auto& rate = body.at("failureRate");
    if (!rate.is_number() || rate.get<double>() < 0 || rate.get<double>() > 1) {
      throw badPlan("failureRate 必须在 0 到 1 之间");
    }
    op.failureRate = rate.get<double>();
  }
  // Without a seed in the body 1 is used, so setting the same body and repeating the same requests
  // repeats the same draws.
  op.seed = static_cast<uint64_t>(nonNegative(body, "seed", 1));
  op.random.seed(op.seed);
  op.failure = parseOutcome(body.value("failure", json("5xx")), op.holdMs);
  if (body.contains("script")) {
    if (!body.at("script").is_array()) {
      throw badPlan("script 必须是数组");
    }
    for (const auto& entry : body.at("script")) {
      op.script.push_back(parseOutcome(entry, op.holdMs));
    }
  }
  plan.operations[operation] = std::move(op);
}

// Resets one part to its defaults, or drops the whole platform when the operation is empty. A
// platform or operation without a plan is no error.
void Faults::clear(const std::string& platform, const std::string& operation) {
  const std::lock_guard lock(mutex_);
  auto found = platforms_.find(platform);
  if (found == platforms_.end()) {
    return;
  }
  if (operation == "review") {
    found->second.review = ReviewPlan{};
  } else if (operation == "qr") {
    found->second.qr = QrPlan{};
  } else if (operation == "publish-step") {
    found->second.publishSteps.clear();
  } else if (operation.empty()) {
    platforms_.erase(found);
  } else {
    found->second.operations.erase(operation);
  }
}

void Faults::clearAll() {
  const std::lock_guard lock(mutex_);
  platforms_.clear();
}

json Faults::describe() const {
  const std::lock_guard lock(mutex_);
  json all = json::object();
  for (const std::string platform : {"pangxie", "panzhi"}) {
    PlatformPlan empty;
    const auto found = platforms_.find(platform);
    // A platform without a stored plan is shown with the default review and QR values. The
    // reference avoids copying the stored plan, which is why the lock stays held until the answer
    // is built.
    const PlatformPlan& plan = found == platforms_.end() ? empty : found->second;
    json operations = json::object();
    for (const auto& [name, op] : plan.operations) {
      json script = json::array();
      for (const auto& outcome : op.script) {
        script.push_back(outcomeJson(outcome));
      }
      operations[name] = {{"latency", {{"fixedMs", op.fixedMs}, {"jitterMs", op.jitterMs}}},
                          {"failureRate", op.failureRate},
                          {"seed", op.seed},
                          {"failure", outcomeJson(op.failure)},
                          {"holdMs", op.holdMs},
                          {"script", script},
                          {"drawn", op.drawn}};
    }
    json platformPlan = {{"operations", operations},
                         {"review",
                          {{"mode", plan.review.mode},
                           {"afterSeconds", plan.review.afterSeconds},
                           {"reason", plan.review.reason}}},
                         {"qr",
                          {{"lifetimeSeconds", plan.qr.lifetimeSeconds},
                           {"autoScan", plan.qr.autoScan},
                           {"result", plan.qr.result},
                           {"resultAfterSeconds", plan.qr.resultAfterSeconds}}}};
    if (platform == "panzhi") {
      platformPlan["publishStep"] = {{"script", plan.publishSteps}};
    }
    all[platform] = platformPlan;
  }
  return all;
}

// Picks latency and outcome for one request. Scripted entries go first, in order; once they run
// out, failureRate decides. An operation without a plan gives a plain ok with no latency and is
// not counted.
Outcome Faults::draw(const std::string& platform, const std::string& operation) {
  const std::lock_guard lock(mutex_);
  const auto found = platforms_.find(platform);
  if (found == platforms_.end()) {
    return {};
  }
  const auto op = found->second.operations.find(operation);
  if (op == found->second.operations.end()) {
    return {};
  }
  auto& plan = op->second;
  ++plan.drawn;
  int64_t latency = plan.fixedMs;
  if (plan.jitterMs > 0) {
    // The + 1 makes the upper bound reachable: fixedMs 100 with jitterMs 50 gives 100 to 150. This
    // draw comes before the failure roll, so swapping the two would change what a given seed
    // produces.
    latency += static_cast<int64_t>(plan.random() % static_cast<uint64_t>(plan.jitterMs + 1));
  }
  Outcome outcome;
  if (!plan.script.empty()) {
    outcome = plan.script.front();
    plan.script.pop_front();
  } else if (plan.failureRate > 0) {
    const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(plan.random);
    if (roll < plan.failureRate) {
      outcome = plan.failure;
    }
  }
  // Set last, because taking a script entry or the failure overwrites the whole Outcome, latency
  // included.
  outcome.latencyMs = latency;
  return outcome;
}

ReviewPlan Faults::review(const std::string& platform) const {
  const std::lock_guard lock(mutex_);
  const auto found = platforms_.find(platform);
  return found == platforms_.end() ? ReviewPlan{} : found->second.review;
}

QrPlan Faults::qr(const std::string& platform) const {
  const std::lock_guard lock(mutex_);
  const auto found = platforms_.find(platform);
  return found == platforms_.end() ? QrPlan{} : found->second.qr;
}

// Takes the next scripted step off the queue; an empty queue means ok.
std::string Faults::nextPublishStep(const std::string& platform) {
  const std::lock_guard lock(mutex_);
  const auto found = platforms_.find(platform);
  if (found == platforms_.end() || found->second.publishSteps.empty()) {
    return "ok";
  }
  std::string step = found->second.publishSteps.front();
  found->second.publishSteps.pop_front();
  return step;
}

}  // namespace sandbox
