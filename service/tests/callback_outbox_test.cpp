// The customer-service callback's outbox against a test receiver: a push is queued only while an
// address is set, sent signed, tried again after a failure, delivered once, and given up a day
// after it was made.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "common/clock.h"
#include "platform_settings/callback_outbox.h"
#include "platform_settings/platform_settings.h"
#include "tests/app_support.h"
#include "tests/test_support.h"

namespace lx {
namespace {

using namespace std::chrono;
using nlohmann::json;

// Answers each push with the next status of its script (then 200) and keeps what it got.
class Receiver {
 public:
  // The port is bound before the thread starts, so url() is valid as soon as the constructor
  // returns. The handler runs on the server's threads while the test reads, hence the lock around
  // the script position and the list.
  explicit Receiver(std::vector<int> script) : script_(std::move(script)) {
    server_.Post("/hook", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      received_.push_back(request);
      response.status = next_ < script_.size() ? script_[next_++] : 200;
      response.set_content("{}", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return; without it the join would wait forever, and destroying
  // a thread that was not joined ends the process.
  ~Receiver() {
    server_.stop();
    thread_.join();
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hook"; }
  // Returns a copy made under the lock, so the caller's list stays fixed while further pushes
  // arrive.
  std::vector<httplib::Request> received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  std::vector<int> script_;
  std::size_t next_ = 0;
  std::vector<httplib::Request> received_;
  std::mutex mutex_;
  int port_ = 0;
  std::thread thread_;
};

class CallbackOutboxTest : public ::testing::Test {
 protected:
  // The application runs on the manual clock, so a retry becomes due only when a test advances it.
  void SetUp() override {
    settings_ = testing::applicationSettings(dir_);
    app_ = std::make_unique<Application>(settings_, log_.log(), clock_.clock());
  }

  // The secret stored here is the one the signature check below has to use.
  void configure(const std::string& url) {
    auto connection = app_->database().connect();
    platform_settings::writeCallback(*connection, app_->services().secrets,
                                     {url, "callback-secret-1"}, formatUtc(clock_.now()));
  }

  // Queues inside a transaction of its own and commits it, so the push is visible to the
  // connection that delivers it. Returns false when no address is set.
  bool queue(const std::string& number) {
    auto connection = app_->database().connect();
    store::Transaction transaction(*connection);
    const bool queued = platform_settings::queueCallback(
        *connection, app_->services().secrets, std::string("tenant-1"), "account.status",
        {{"number", number}, {"status", "已出售"}}, clock_.now());
    transaction.commit();
    return queued;
  }

  // The application is declared last and so destroyed first, while the directory, log and clock it
  // was built with still exist.
  testing::TempDir dir_;
  testing::CapturedLog log_;
  Settings settings_;
  ManualClock clock_;
  std::unique_ptr<Application> app_;
};

TEST_F(CallbackOutboxTest, APushIsSignedRetriedAfterAFailureAndDeliveredOnce) {
  Receiver receiver({500});
  EXPECT_FALSE(queue("A0001"));  // no address: nothing is pushed
  configure(receiver.url());
  ASSERT_TRUE(queue("A0002"));

  EXPECT_EQ(platform_settings::deliverCallbacks(app_->services()), 0);  // the receiver says 500
  EXPECT_EQ(platform_settings::deliverCallbacks(app_->services()), 0);  // not due again yet
  ASSERT_EQ(receiver.received().size(), 1U);
  // The first retry is due one minute after the failure. The script held only the one 500, so this
  // try gets the default 200 and counts as delivered.
  clock_.advance(minutes(1));
  EXPECT_EQ(platform_settings::deliverCallbacks(app_->services()), 1);
  clock_.advance(hours(2));
  EXPECT_EQ(platform_settings::deliverCallbacks(app_->services()), 0);

  // The refused try and the accepted one; back() is the accepted one.
  const auto received = receiver.received();
  ASSERT_EQ(received.size(), 2U);
  const auto& push = received.back();
  EXPECT_EQ(json::parse(push.body),
            json({{"event", "account.status"}, {"number", "A0002"}, {"status", "已出售"}}));
  const auto timestamp = push.get_header_value("X-LX-Timestamp");
  // The clock has moved two hours since the accepted try, so taking them off gives the moment of
  // that try. The timestamp is therefore that of the sending, not of the queueing a minute
  // earlier.
  EXPECT_EQ(
      timestamp,
      std::to_string(duration_cast<seconds>((clock_.now() - hours(2)).time_since_epoch()).count()));
  // Recomputed from the body text as received, since a parsed and rewritten body could differ in
  // its bytes.
  EXPECT_EQ(push.get_header_value("X-LX-Signature"),
            platform_settings::callbackSignature("callback-secret-1", timestamp, push.body));
  EXPECT_EQ(push.get_header_value("X-LX-Signature").size(), 64U);
}

TEST_F(CallbackOutboxTest, AReceiverThatNeverAcceptsIsGivenUpADayLater) {
  // More refusals than the loop can cause, so the receiver never falls back to its default 200.
  Receiver receiver(std::vector<int>(100, 503));
  configure(receiver.url());
  ASSERT_TRUE(queue("A0003"));
  // Runs 27 passes an hour apart, from hour 0 to hour 26, which goes past the one day limit. With
  // one push queued and at most one try in a pass, 27 is the upper bound checked below.
  for (int hour = 0; hour <= 26; ++hour) {
    platform_settings::deliverCallbacks(app_->services());
    clock_.advance(minutes(60));
  }
  const auto tries = receiver.received().size();
  EXPECT_GE(tries, 20U);  // 1, 5, 15, then hourly
  EXPECT_LE(tries, 27U);
  EXPECT_NE(log_.text().find("given up"), std::string::npos);
  // Another day and another pass bring no further request, so giving up is final.
  clock_.advance(hours(24));
  platform_settings::deliverCallbacks(app_->services());
  EXPECT_EQ(receiver.received().size(), tries);
}

}  // namespace
}  // namespace lx
