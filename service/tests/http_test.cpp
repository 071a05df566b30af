// The HTTP error model against a real server on a loopback port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <future>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "http/api_error.h"
#include "http/router.h"
#include "http/server.h"
#include "tests/test_support.h"

namespace lx::http {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxBody = 1024;

bool hasChinese(const std::string& text) {
  // UTF-8 lead bytes of U+3400–U+9FFF are 0xE3–0xE9.
  for (unsigned char c : text) {
    if (c >= 0xE3 && c <= 0xE9) return true;
  }
  return false;
}

class HttpServerTest : public ::testing::Test {
 protected:
  HttpServerTest() {
    router_.post("/api/v1/test/echo", [](Request& request) {
      return Reply::json({{"echo", request.json()}});
    });
    router_.post("/api/v1/test/fail", [](Request& request) -> Reply {
      (void)request.json();
      throw std::runtime_error("broken invariant");
    });
    router_.get("/api/v1/test/items/{id}", [](Request& request) {
      return Reply::json({{"id", request.param("id")}});
    });
    router_.del("/api/v1/test/items/{id}", [](Request&) { return Reply::noContent(); });
    router_.get("/api/v1/test/empty", [](Request&) { return Reply::bytes("", "text/plain"); });
    router_.get("/api/v1/test/scalar", [](Request&) { return Reply::json("text"); });
    router_.get("/api/v1/test/slow", [this](Request&) {
      slowEntered_.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return Reply::json({{"done", true}});
    });

    ServerOptions options;
    options.maxBody = kMaxBody;
    options.threads = 4;
    server_ = std::make_unique<HttpServer>(router_, log_.log(), options);
    port_ = server_->bind("127.0.0.1", 0);
    serving_ = std::make_unique<testing::Serving<HttpServer>>(*server_);
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(5, 0);
    c.set_tcp_nodelay(true);
    return c;
  }

  // Checks the error body and that its request id is the one in the header.
  static void expectError(const httplib::Result& result, int status, const std::string& code) {
    ASSERT_TRUE(result) << "no answer";
    EXPECT_EQ(result->status, status);
    const auto body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << result->body;
    EXPECT_EQ(body.value("code", ""), code);
    EXPECT_TRUE(hasChinese(body.value("message", ""))) << result->body;
    EXPECT_FALSE(body.value("requestId", "").empty());
    EXPECT_EQ(body.value("requestId", ""), result->get_header_value(kRequestIdHeader));
  }

  testing::CapturedLog log_;
  std::promise<void> slowEntered_;
  Router router_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
  std::unique_ptr<testing::Serving<HttpServer>> serving_;
};

TEST_F(HttpServerTest, JsonBodyReachesTheHandler) {
  auto result = client().Post("/api/v1/test/echo", R"({"a":[1,"二"]})", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(json::parse(result->body), json::parse(R"({"echo":{"a":[1,"二"]}})"));
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(HttpServerTest, RefusalsAnswerTheErrorBody) {
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    std::string body;
    std::string contentType;
    int status;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"malformed JSON", "POST", "/api/v1/test/echo", "{\"a\":", "application/json", 400,
       "INVALID_JSON"},
      {"empty body where JSON is needed", "POST", "/api/v1/test/echo", "", "application/json", 400,
       "INVALID_JSON"},
      {"content type not accepted", "POST", "/api/v1/test/echo", "a=1",
       "application/x-www-form-urlencoded", 415, "UNSUPPORTED_MEDIA_TYPE"},
      {"body over the limit", "POST", "/api/v1/test/echo",
       "[\"" + std::string(kMaxBody, 'x') + "\"]", "application/json", 413, "PAYLOAD_TOO_LARGE"},
      {"unknown path", "GET", "/api/v1/no-such-thing", "", "", 404, "NOT_FOUND"},
      {"unknown path with a body", "POST", "/api/v1/no-such-thing", "{}", "application/json", 404,
       "NOT_FOUND"},
      {"wrong method", "PUT", "/api/v1/test/echo", "{}", "application/json", 405,
       "METHOD_NOT_ALLOWED"},
      {"handler exception", "POST", "/api/v1/test/fail", "{}", "application/json", 500,
       "INTERNAL_ERROR"},
      {"empty 2xx answer", "GET", "/api/v1/test/empty", "", "", 500, "INTERNAL_ERROR"},
      {"2xx JSON that is not an object or array", "GET", "/api/v1/test/scalar", "", "", 500,
       "INTERNAL_ERROR"},
  };
  auto c = client();
  c.set_keep_alive(true);  // every refusal must leave the connection usable
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    httplib::Request request;
    request.method = test.method;
    request.path = test.path;
    request.body = test.body;
    if (!test.contentType.empty()) request.set_header("Content-Type", test.contentType);
    expectError(c.send(request), test.status, test.code);
  }
  auto after = c.Get("/api/v1/test/items/7");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);

  auto notFound = c.Get("/api/v1/no-such-thing");
  ASSERT_TRUE(notFound);
  EXPECT_EQ(json::parse(notFound->body)["message"], "接口不存在");
  auto wrongMethod = c.Put("/api/v1/test/echo", "{}", "application/json");
  ASSERT_TRUE(wrongMethod);
  EXPECT_EQ(wrongMethod->get_header_value("Allow"), "POST");
}

TEST_F(HttpServerTest, ChunkedBodyOverTheLimitIsRefusedAndTheConnectionSurvives) {
  auto c = client();
  c.set_keep_alive(true);
  const std::string piece(256, 'x');
  auto result = c.Post(
      "/api/v1/test/echo",
      [&](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= 8 * kMaxBody) {
          sink.done();
        } else {
          sink.write(piece.data(), piece.size());
        }
        return true;
      },
      "application/json");
  expectError(result, 413, "PAYLOAD_TOO_LARGE");
  auto after = c.Post("/api/v1/test/echo", "[1]", "application/json");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(HttpServerTest, PostWithoutLengthHasAnEmptyBodyInsteadOfWaiting) {
  const std::string reply = testing::rawExchange(
      port_,
      "POST /api/v1/test/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n");
  EXPECT_NE(reply.find("HTTP/1.1 400"), std::string::npos) << reply;
  EXPECT_NE(reply.find("INVALID_JSON"), std::string::npos) << reply;
}

TEST_F(HttpServerTest, MalformedRequestLineGetsTheErrorBody) {
  const std::string reply = testing::rawExchange(port_, "BLAH\r\n\r\n");
  EXPECT_NE(reply.find("HTTP/1.1 400"), std::string::npos) << reply;
  EXPECT_NE(reply.find("X-Request-Id: "), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"code\":\"BAD_REQUEST\""), std::string::npos) << reply;
}

TEST_F(HttpServerTest, SuccessfulAnswersAreJsonOrNoContent) {
  auto c = client();
  auto item = c.Get("/api/v1/test/items/%E7%94%B2-1");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->status, 200);
  EXPECT_EQ(json::parse(item->body), json({{"id", "甲-1"}}));

  auto removed = c.Delete("/api/v1/test/items/1");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 204);
  EXPECT_TRUE(removed->body.empty());
}

TEST_F(HttpServerTest, EveryAnswerCarriesItsOwnRequestId) {
  auto c = client();
  std::set<std::string> ids;
  for (const auto& path : {"/api/v1/test/items/1", "/api/v1/nope", "/outside-the-api"}) {
    auto result = c.Get(path);
    ASSERT_TRUE(result) << path;
    const std::string id = result->get_header_value(kRequestIdHeader);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << path << ": " << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(HttpServerTest, StoppingLetsTheRequestInProgressFinish) {
  std::thread request([this] {
    auto result = client().Get("/api/v1/test/slow");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(json::parse(result->body), json({{"done", true}}));
  });
  slowEntered_.get_future().wait();
  serving_.reset();  // stops the server and waits for run() to return
  request.join();
  EXPECT_FALSE(client().Get("/api/v1/test/items/1"));  // no longer accepting
}

TEST_F(HttpServerTest, LogsOneLinePerRequestWithoutQueryOrBody) {
  auto c = client();
  auto failed =
      c.Post("/api/v1/test/fail?token=abc", R"({"password":"s3cret"})", "application/json");
  ASSERT_TRUE(failed);
  const std::string id = failed->get_header_value(kRequestIdHeader);
  ASSERT_TRUE(c.Get("/api/v1/test/items/9?token=abc"));

  // Each request is logged once its answer is written, so the two lines may come in either order.
  log_.textOnceItHas(id + " POST /api/v1/test/fail 500 ");
  const std::string text = log_.textOnceItHas(" GET /api/v1/test/items/9 ");
  EXPECT_NE(text.find(id + " unhandled error in POST /api/v1/test/fail: broken invariant"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(id + " POST /api/v1/test/fail 500 "), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(\S+Z [0-9a-f]{16} GET /api/v1/test/items/9 200 \d+ [0-9.]+ms\n)")))
      << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("token"), std::string::npos);
}

}  // namespace
}  // namespace lx::http
