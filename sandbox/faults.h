#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace sandbox {

// A control request that cannot be applied; the message is shown to the caller as is.
class ControlError : public std::runtime_error {
 public:
  ControlError(int status, std::string code, const std::string& message)
      : std::runtime_error(message), status_(status), code_(std::move(code)) {}
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] const std::string& code() const { return code_; }

 private:
  int status_;
  std::string code_;
};

// What one request meets before the platform handles it.
struct Outcome {
  std::string kind = "ok";  // ok, 5xx, no-answer, refused, business, risk
  int64_t latencyMs = 0;
  int httpStatus = 502;     // for 5xx
  std::string message;      // for business
  std::string code;         // for business: the dialect's error code, empty = default
  int64_t holdMs = 120000;  // for no-answer
};

// How reviews end for products submitted from now on.
struct ReviewPlan {
  std::string mode = "pass";  // pass, reject, never
  int64_t afterSeconds = 30;
  std::string reason = "商品信息与截图不符";
};

// How publish authorizations behave for QR codes issued from now on.
struct QrPlan {
  int64_t lifetimeSeconds = 300;
  bool autoScan = false;
  std::string result = "授权成功";  // 授权成功, 授权失败, 需人工处理
  int64_t resultAfterSeconds = 2;
};

// The fault plan of both platforms: per operation latency, seeded failures and a script of the
// next outcomes; per platform the review plan, the QR plan and the 盼之 publish-step script.
// Kept in memory: a restart starts with an empty plan.
class Faults {
 public:
  // Applies a control body to one operation (or to "review", "qr", "publish-step").
  void set(const std::string& platform, const std::string& operation, const nlohmann::json& body);
  void clear(const std::string& platform, const std::string& operation);
  void clearAll();
  [[nodiscard]] nlohmann::json describe() const;

  // Draws the outcome of one request of an operation; consumes a script entry.
  Outcome draw(const std::string& platform, const std::string& operation);
  [[nodiscard]] ReviewPlan review(const std::string& platform) const;
  [[nodiscard]] QrPlan qr(const std::string& platform) const;
  // The next 盼之 processing result: ok, 重新提交账号密码, 人工处理 or 重新发布.
  std::string nextPublishStep(const std::string& platform);

 private:
  struct OperationPlan {
    int64_t fixedMs = 0;
    int64_t jitterMs = 0;
    double failureRate = 0;
    uint64_t seed = 0;
    Outcome failure;  // what a failure drawn by the rate looks like
    std::deque<Outcome> script;
    int64_t holdMs = 120000;
    std::mt19937_64 random;
    int64_t drawn = 0;
  };
  struct PlatformPlan {
    std::map<std::string, OperationPlan> operations;
    ReviewPlan review;
    QrPlan qr;
    std::deque<std::string> publishSteps;
  };

  mutable std::mutex mutex_;
  std::map<std::string, PlatformPlan> platforms_;
};

// The operation names each dialect's API routes report to the fault plan.
const std::vector<std::string>& operationNames();

}  // namespace sandbox
