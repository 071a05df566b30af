// The HTTP error model against a real server on a loopback port.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "http/api_error.h"
#include "http/router.h"
#include "http/server.h"
#include "tests/test_support.h"

namespace lx::http {
namespace {

using nlohmann::json;

// Kept small so that going over the limit takes little data: the oversized JSON case below is 1024
// letters plus two brackets and two quotes, 1028 bytes.
constexpr std::size_t kMaxBody = 1024;

// A connection to the port on which the test sends and reads in turns (what an HTTP client
// library does not let a test do: wait for 100 Continue, pipeline, read a HEAD answer).
class Conversation {
 public:
  explicit Conversation(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Makes recv give up after two seconds of silence, so a read loop ends even when the server
    // keeps the connection open. KeepAliveTest depends on this being longer than its idle limit of
    // one second.
    timeval timeout{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  ~Conversation() { ::close(fd_); }
  // The destructor closes the descriptor, so a copy would close the same number twice, perhaps
  // after the system had given it to another socket.
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  // The result is dropped on purpose: a failed send shows up as a missing answer in the next read.
  // MSG_NOSIGNAL keeps a write to a connection the server has closed from ending the whole test
  // program with SIGPIPE.
  void send(const std::string& bytes) {
    (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // What arrives until `marker` has been seen (or the server closes or goes quiet for 2 s).
  std::string readUntil(const std::string& marker) {
    // The buffer is searched before the socket is read, so an answer that arrived together with
    // the previous one is found without waiting for more bytes.
    while (received_.find(marker) == std::string::npos && readSome()) {
    }
    const auto end = received_.find(marker);
    // Without the marker the whole buffer is returned. With it the text ends just after the
    // marker: "A\r\n\r\nB" read up to the blank line gives "A\r\n\r\n" and leaves "B" for the next
    // call.
    std::string text = received_.substr(0, end == std::string::npos ? end : end + marker.size());
    received_.erase(0, text.size());
    return text;
  }
  // True when the last read found the connection closed (rather than nothing for 2 s).
  bool closedByServer() const { return closed_; }
  // Everything until the server closes the connection.
  std::string readAll() {
    while (readSome()) {
    }
    // Also hands over what an earlier readUntil left behind. The loop ends on a close and on two
    // quiet seconds alike; closedByServer() tells which it was.
    return std::exchange(received_, {});
  }

 private:
  bool readSome() {
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    // recv gives 0 for an orderly close and -1 for a timeout or an error, so only the former
    // counts as closed.
    closed_ = got == 0;
    if (got <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int fd_;
  std::string received_;
  bool closed_ = false;
};

// A rough check that a message has Chinese text. Continuation bytes lie in 0x80–0xBF and so cannot
// match by accident, but 0xE3 also leads some characters below U+3400, such as the ideographic
// full stop. The loop variable has to be unsigned, because a signed char would be negative here
// and fail the comparison.
bool hasChinese(const std::string& text) {
  // UTF-8 lead bytes of U+3400–U+9FFF are 0xE3–0xE9.
  for (unsigned char c : text) {
    if (c >= 0xE3 && c <= 0xE9) return true;
  }
  return false;
}

// Runs a real server with a handful of small routes for each test. The routes are registered
// before the server is built and bound, and the serving starts last, so a test body finds the port
// already known. Tests talk to it through client() or, where the exact bytes matter, through a raw
// connection on port_.
class HttpServerTest : public ::testing::Test {
 protected:
  HttpServerTest() {
    router_.post("/api/v1/test/echo", [](Request& request) {
      return Reply::json({{"echo", request.json()}});
    });
    // The return type is spelled out because a body that only throws would be deduced as void.
    // Reading the JSON first means the request itself is in order and the 500 comes from the
    // exception alone.
    router_.post("/api/v1/test/fail", [](Request& request) -> Reply {
      (void)request.json();
      throw std::runtime_error("broken invariant");
    });
    router_.get("/api/v1/test/items/{id}", [](Request& request) {
      return Reply::json({{"id", request.param("id")}});
    });
    router_.del("/api/v1/test/items/{id}", [](Request&) { return Reply::noContent(); });
    // This route and the scalar one below break the rule that a 2xx answer carries a JSON object
    // or array. RefusalsAnswerTheErrorBody expects the server to turn both into a 500.
    router_.get("/api/v1/test/empty", [](Request&) { return Reply::bytes("", "text/plain"); });
    router_.get("/api/v1/test/scalar", [](Request&) { return Reply::json("text"); });
    router_.get("/api/v1/test/slow", [this](Request&) {
      // A promise can be fulfilled once, so a test may call this route a single time; a second
      // call would throw std::future_error inside the handler.
      slowEntered_.set_value();
      // Leaves time for the test to begin stopping the server while this handler is still at work.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return Reply::json({{"done", true}});
    });

    ServerOptions options;
    options.maxBody = kMaxBody;
    options.threads = 4;
    server_ = std::make_unique<HttpServer>(router_, log_.log(), options);
    // Port 0 lets the system choose a free port, so test programs running side by side do not
    // collide. The chosen number is what bind returns, and clients need it.
    port_ = server_->bind("127.0.0.1", 0);
    serving_ = std::make_unique<testing::Serving<HttpServer>>(*server_);
  }

  // Builds a new client on each call, so two calls do not share a connection. A test that is about
  // one connection has to keep the returned object.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(5, 0);
    c.set_tcp_nodelay(true);
    return c;
  }

  // Checks the error body and that its request id is the one in the header.
  static void expectError(const httplib::Result& result, int status, const std::string& code) {
    // An ASSERT here leaves this helper and not the test that called it, so a loop over cases goes
    // on with the next case after a failure.
    ASSERT_TRUE(result) << "no answer";
    EXPECT_EQ(result->status, status);
    // With exceptions turned off, malformed text gives a discarded value, which is not an object.
    // The check below then fails with the raw body printed, and value() is not reached, as it
    // would throw on anything but an object.
    const auto body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << result->body;
    EXPECT_EQ(body.value("code", ""), code);
    EXPECT_TRUE(hasChinese(body.value("message", ""))) << result->body;
    // Needed beside the comparison below: a missing field and a missing header both read as empty
    // text and would compare equal.
    EXPECT_FALSE(body.value("requestId", "").empty());
    EXPECT_EQ(body.value("requestId", ""), result->get_header_value(kRequestIdHeader));
  }

  testing::CapturedLog log_;
  std::promise<void> slowEntered_;
  Router router_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
  // Declared last so that it is destroyed first: the serving ends before the server, router and
  // log it works with go away.
  std::unique_ptr<testing::Serving<HttpServer>> serving_;
};

TEST_F(HttpServerTest, JsonBodyReachesTheHandler) {
  auto result = client().Post("/api/v1/test/echo", R"({"a":[1,"二"]})", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Both sides are parsed, so the order of keys and the spacing do not matter, while the Chinese
  // text has to come through unchanged.
  EXPECT_EQ(json::parse(result->body), json::parse(R"({"echo":{"a":[1,"二"]}})"));
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
}

// Sends each kind of refusal through one client and checks status, code and the shape of the body.
// The table mixes refusals made before a handler runs, such as an unknown path, with failures that
// come out of a handler. Ordinary requests at the end check that the client still gets proper
// answers afterwards.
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
    // An empty text in the table stands for no header at all, which is what the GET cases send.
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
  // Only a POST handler is registered on this path, so the header that lists the allowed methods
  // names just that one.
  EXPECT_EQ(wrongMethod->get_header_value("Allow"), "POST");
}

// A provider without a total length makes the client send chunks, so no Content-Length announces
// the size and the server can notice the excess only while reading.
TEST_F(HttpServerTest, ChunkedBodyOverTheLimitIsRefusedAndTheConnectionSurvives) {
  auto c = client();
  c.set_keep_alive(true);
  const std::string piece(256, 'x');
  auto result = c.Post(
      "/api/v1/test/echo",
      [&](std::size_t offset, httplib::DataSink& sink) {
        // The offset counts the bytes already sent. The provider goes on to 8192 bytes, 32 pieces
        // of 256, while the fifth piece already passes the limit of 1024, so much of the body is
        // still to come when the limit is crossed.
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

// In HTTP/1.1 a request with neither Content-Length nor Transfer-Encoding has no body. The server
// has to go straight to the handler, where the empty text is refused as JSON, and not wait for
// bytes that will not come.
TEST_F(HttpServerTest, PostWithoutLengthHasAnEmptyBodyInsteadOfWaiting) {
  const std::string reply = testing::rawExchange(
      port_,
      "POST /api/v1/test/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n");
  EXPECT_NE(reply.find("HTTP/1.1 400"), std::string::npos) << reply;
  EXPECT_NE(reply.find("INVALID_JSON"), std::string::npos) << reply;
}

// The line has no target and no version, so no route can be looked up; the refusal must still
// carry a request id and the usual JSON body.
TEST_F(HttpServerTest, MalformedRequestLineGetsTheErrorBody) {
  const std::string reply = testing::rawExchange(port_, "BLAH\r\n\r\n");
  EXPECT_NE(reply.find("HTTP/1.1 400"), std::string::npos) << reply;
  EXPECT_NE(reply.find("X-Request-Id: "), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"code\":\"BAD_REQUEST\""), std::string::npos) << reply;
}

// Both requests go out in one write, so the second may already be in the server's buffer while it
// answers the first. The answers must come in the order of the requests.
TEST_F(HttpServerTest, HeadAnswersTheLengthWithoutABodyAndPipelinedRequestsFollow) {
  Conversation conversation(port_);
  conversation.send(
      "HEAD /api/v1/test/items/7 HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /api/v1/test/items/8 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // Stops at the end of the HEAD headers. Had the server sent a body as well, those bytes would
  // stand at the start of the rest and the check that it begins with a status line would fail.
  const std::string head = conversation.readUntil("\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos) << head;  // {"id":"7"}
  const std::string rest = conversation.readAll();
  EXPECT_EQ(rest.rfind("HTTP/1.1 200", 0), 0u) << "the HEAD answer carried a body: " << rest;
  EXPECT_NE(rest.find("Connection: close"), std::string::npos) << rest;
  // The body starts four characters after the blank line is found. The second request asked for
  // the connection to be closed, so it runs to the end of what was read.
  EXPECT_EQ(rest.substr(rest.find("\r\n\r\n") + 4), R"({"id":"8"})");
}

// A client that sends Expect: 100-continue holds its body back until the server agrees. The first
// part goes through that exchange in turns; the second checks that a request which can be refused
// by its headers gets the final status at once.
TEST_F(HttpServerTest, ExpectContinueIsAnsweredBeforeTheBodyOrRefusedWithoutIt) {
  {
    SCOPED_TRACE("within the limit");
    Conversation conversation(port_);
    conversation.send(
        "POST /api/v1/test/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Content-Length: 7\r\nExpect: 100-continue\r\n\r\n");
    // At this point the seven bytes of the body have not been sent. A server that waited for them
    // first would leave this read empty after two seconds.
    EXPECT_EQ(conversation.readUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    conversation.send("[1,\"2\"]");
    const std::string answer = conversation.readUntil(R"({"echo":[1,"2"]})");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  }
  // The status is kept as text because it is compared with the start of the raw answer.
  struct Case {
    std::string name;
    std::string head;
    std::string status;
  };
  const std::vector<Case> refusals = {
      {"over the limit",
       "POST /api/v1/test/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Content-Length: 5000\r\nExpect: 100-continue\r\n\r\n",
       "413"},
      {"content type not accepted",
       "POST /api/v1/test/echo HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
       "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n",
       "415"},
  };
  for (const auto& test : refusals) {
    SCOPED_TRACE(test.name);
    Conversation conversation(port_);
    conversation.send(test.head);
    const std::string answer = conversation.readAll();  // the body never sent, and closed
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + test.status, 0), 0u) << answer;
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
  }
}

TEST_F(HttpServerTest, SuccessfulAnswersAreJsonOrNoContent) {
  auto c = client();
  // The escaped bytes are the UTF-8 form of 甲, so the handler has to receive the path parameter
  // decoded.
  auto item = c.Get("/api/v1/test/items/%E7%94%B2-1");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->status, 200);
  EXPECT_EQ(json::parse(item->body), json({{"id", "甲-1"}}));

  auto removed = c.Delete("/api/v1/test/items/1");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 204);
  EXPECT_TRUE(removed->body.empty());
}

// Takes one path that matches a route, one unknown path under the API and one outside it, since
// these may be answered in different places. Three distinct ids in the set mean that none was
// reused.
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

// The request runs on a thread of its own because the test thread has to stop the server while the
// answer is pending.
TEST_F(HttpServerTest, StoppingLetsTheRequestInProgressFinish) {
  std::thread request([this] {
    auto result = client().Get("/api/v1/test/slow");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(json::parse(result->body), json({{"done", true}}));
  });
  // Waits until the handler is running. Stopping earlier could shut the server before the request
  // had arrived, and the test would then check nothing about work in progress.
  slowEntered_.get_future().wait();
  serving_.reset();  // stops the server and waits for run() to return
  request.join();
  // A result without an answer converts to false, which is what a refused connection gives.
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
  // The log is read once both lines are there, so this one text serves all the checks below,
  // including those for things that must be absent.
  const std::string text = log_.textOnceItHas(" GET /api/v1/test/items/9 ");
  EXPECT_NE(text.find(id + " unhandled error in POST /api/v1/test/fail: broken invariant"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(id + " POST /api/v1/test/fail 500 "), std::string::npos) << text;
  // The expected line holds a time ending in Z, the request id, the method, the path without its
  // query, the status, a number and the duration in milliseconds.
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(\S+Z [0-9a-f]{16} GET /api/v1/test/items/9 200 \d+ [0-9.]+ms\n)")))
      << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("token"), std::string::npos);
}

// Uses its own server because the limits are set far lower than a usual test could bear: two
// requests per connection and one second without traffic.
TEST(KeepAliveTest, ConnectionEndsAfterItsRequestCountOrWhenIdle) {
  testing::CapturedLog log;
  Router router;
  router.get("/api/v1/test/ping", [](Request&) { return Reply::json({{"ok", true}}); });
  ServerOptions options;
  options.keepAliveRequests = 2;
  options.keepAliveSeconds = 1;
  HttpServer server(router, log.log(), options);
  const int port = server.bind("127.0.0.1", 0);
  testing::Serving<HttpServer> serving(server);
  const std::string ping = "GET /api/v1/test/ping HTTP/1.1\r\nHost: x\r\n\r\n";
  {
    SCOPED_TRACE("request count");
    Conversation conversation(port);
    // Three requests go out at once and the limit is two, so the server has a further request at
    // hand when it must close.
    conversation.send(ping + ping + ping);
    const std::string answers = conversation.readAll();
    const auto close = answers.find("Connection: close");
    ASSERT_NE(close, std::string::npos) << answers;
    // find gives the first "Connection: close" and rfind the last status line. The first lying
    // behind the last means that no earlier answer announced the close.
    EXPECT_GT(close, answers.rfind("HTTP/1.1 200")) << "only the last answer says so: " << answers;
    std::size_t count = 0;
    for (auto at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 2u) << answers;  // the third request is never answered on this connection
  }
  {
    SCOPED_TRACE("idle time");
    Conversation conversation(port);
    conversation.send(ping);
    EXPECT_NE(conversation.readUntil(R"({"ok":true})").find("HTTP/1.1 200"), std::string::npos);
    // Nothing more is asked, so the server should close after its idle second, before the
    // two-second receive timeout. Empty text alone would also fit a server that kept the
    // connection open, hence the next check.
    EXPECT_EQ(conversation.readAll(), "");
    EXPECT_TRUE(conversation.closedByServer()) << "still open after 2 s";
  }
}

TEST(FileAnswerTest, LargeFileArrivesWholeAndHeadOnlyGetsItsLength) {
  testing::TempDir dir;
  testing::CapturedLog log;
  std::string content;
  // Counts upwards until there are at least 300,000 characters. As the numbers keep changing, a
  // block that is lost, repeated or swapped would alter the text and not just its length.
  for (int i = 0; content.size() < 300'000; ++i) content += std::to_string(i) + ",";
  const auto file = dir.write("big.txt", content);
  Router router;
  // No route is registered, so each request ends up here. The handler refers to the path and the
  // content by reference; both are declared before the server and outlive it.
  router.setFallback([&](Request&) { return Reply::file(file, content.size(), "text/plain"); });
  HttpServer server(router, log.log(), ServerOptions{});
  const int port = server.bind("127.0.0.1", 0);
  testing::Serving<HttpServer> serving(server);

  httplib::Client client("127.0.0.1", port);
  auto whole = client.Get("/big.txt");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(content.size()));
  // Compared inside EXPECT_TRUE so that a failure prints the number of bytes and not two texts of
  // 300,000 characters.
  EXPECT_TRUE(whole->body == content) << "got " << whole->body.size() << " bytes";
  auto head = client.Head("/big.txt");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(content.size()));
  EXPECT_TRUE(head->body.empty());
  // For HEAD the log line is expected to show the file's length, although no body was sent.
  const std::string line = " HEAD /big.txt 200 " + std::to_string(content.size()) + " ";
  EXPECT_NE(log.textOnceItHas(line).find(line), std::string::npos) << log.text();
}

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files.
struct SelfSigned {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// Makes a certificate whose subject is also its issuer and signs it with its own new key. The two
// PEM files stay in the given directory; the name prefix keeps several pairs apart.
SelfSigned makeSelfSigned(const std::filesystem::path& dir, const std::string& name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago until an hour from now, so a small difference between clocks does not
  // make it appear not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, subject);
  // Signing has to come last, because the signature covers the serial number, dates, names and
  // public key set above.
  X509_sign(cert, key, EVP_sha256());
  SelfSigned files{dir / (name + "-cert.pem"), dir / (name + "-key.pem")};
  BIO* out = BIO_new_file(files.cert.c_str(), "w");
  PEM_write_bio_X509(out, cert);
  // Freeing the BIO writes out what is buffered and closes the file, so the PEM is complete before
  // a server reads it.
  BIO_free(out);
  out = BIO_new_file(files.key.c_str(), "w");
  // No cipher is given, so the key is written unencrypted and can be loaded without a passphrase.
  PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

TEST(HttpsServerTest, ServesOverTlsAndRefusesACertificateWithTheWrongKey) {
  testing::TempDir dir;
  testing::CapturedLog log;
  const SelfSigned first = makeSelfSigned(dir.path(), "first");
  const SelfSigned second = makeSelfSigned(dir.path(), "second");
  Router router;
  router.post("/api/v1/test/echo", [](Request& request) {
    return Reply::json({{"echo", request.json()}, {"from", request.remoteAddress()}});
  });

  // Each file is valid by itself, but the key belongs to the other certificate. The mismatch has
  // to be reported by the constructor, before a port is bound.
  ServerOptions mismatched;
  mismatched.tlsCert = first.cert;
  mismatched.tlsKey = second.key;
  EXPECT_THROW({ HttpServer refused(router, log.log(), mismatched); }, std::runtime_error);

  ServerOptions options;
  options.tlsCert = first.cert;
  options.tlsKey = first.key;
  HttpServer server(router, log.log(), options);
  const int port = server.bind("127.0.0.1", 0);
  testing::Serving<HttpServer> serving(server);

  httplib::SSLClient client("127.0.0.1", port);
  // The certificate is signed by itself, so a client that verified it would refuse the connection.
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(5, 0);
  for (int i = 0; i < 2; ++i) {  // the second over the same connection
    auto result = client.Post("/api/v1/test/echo", R"({"n":1})", "application/json");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(json::parse(result->body), json({{"echo", {{"n", 1}}}, {"from", "127.0.0.1"}}));
  }
  // Plain HTTP to the TLS port gets no HTTP answer.
  const std::string plain = testing::rawExchange(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 500);
  EXPECT_EQ(plain.find("HTTP/"), std::string::npos) << plain;
}

TEST(ListeningTest, IPv6AndPortZero) {
  testing::CapturedLog log;
  Router router;
  router.get("/api/v1/test/ping", [](Request& request) {
    return Reply::json({{"from", request.remoteAddress()}});
  });
  HttpServer server(router, log.log(), ServerOptions{});
  int port = 0;
  // A machine without an IPv6 loopback makes bind throw, and the test is then skipped. Nothing is
  // serving yet at this point, so leaving early needs no cleanup.
  try {
    port = server.bind("::1", 0);
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
  }
  EXPECT_GT(port, 0);
  testing::Serving<HttpServer> serving(server);
  httplib::Client client("::1", port);
  auto result = client.Get("/api/v1/test/ping");
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body), json({{"from", "::1"}}));
}

// The first server is bound but not set to serve: holding the address is enough to make the second
// bind fail. The same port is used for both, since the second bind receives the number the first
// one returned.
TEST(ListeningTest, ASecondServerOnATakenAddressRefusesToStart) {
  testing::CapturedLog log;
  Router router;
  const std::vector<std::string> hosts = {"127.0.0.1", "::1"};
  for (const auto& host : hosts) {
    SCOPED_TRACE(host);
    HttpServer first(router, log.log(), ServerOptions{});
    int port = 0;
    try {
      port = first.bind(host, 0);
    } catch (const std::runtime_error&) {
      continue;  // no IPv6 loopback here
    }
    // An IPv6 address stands in brackets so that its colons are not mixed up with the one before
    // the port, as in [::1]:8080. The error message is expected in the same form.
    const std::string address =
        host == "::1" ? "[::1]:" + std::to_string(port) : host + ":" + std::to_string(port);
    HttpServer second(router, log.log(), ServerOptions{});
    try {
      second.bind(host, port);
      ADD_FAILURE() << "the second bind succeeded";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "端口已被占用：" + address + " / address already in use: " + address);
    }
  }
}

// The built service program, started on a port another server holds: it must say so and stop.
TEST(ListeningTest, TheServiceProgramExitsWhenItsPortIsTaken) {
  // Looks for the program beside the running test binary, so the result does not depend on the
  // directory the test is started from.
  const auto program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zo-zoradovu-service";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
  testing::TempDir dir;
  testing::CapturedLog log;
  Router router;
  HttpServer holder(router, log.log(), ServerOptions{});
  const int port = holder.bind("127.0.0.1", 0);
  const auto data = dir.path() / "data";
  // Prepares a data directory with a key file in it, open to the owner alone whatever the umask.
  // The test accepts just the message about the port, so another error during startup would make
  // it fail.
  std::filesystem::create_directories(data);
  std::filesystem::permissions(data, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  std::filesystem::copy_file(
      std::filesystem::path(LX_REPO_DIR) / "tests/fixtures/jwe/test-private-key.pem",
      data / "jwe-private-key.pem");

  const std::string address = "127.0.0.1:" + std::to_string(port);
  // Points the configuration directory into the temporary one. If the service kept running,
  // timeout would end it after 60 seconds and report 124, which fails the check for exit status 1.
  // Standard error is joined to the output so that the message is caught on either stream.
  const std::string command = "XDG_CONFIG_HOME='" + dir.path().string() +
                              "' LX_ADMIN_PASSWORD=Admin-pass-1 timeout 60 '" + program.string() +
                              "' --listen " + address + " --data '" + data.string() + "' --web '" +
                              (dir.path() / "dist").string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // Reads to the end of the output before pclose, so the program cannot block on a full pipe while
  // the test waits for it.
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  // pclose returns a wait status and not the exit code. The code can be taken from it only if the
  // shell ended normally.
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("端口已被占用：" + address + " / address already in use: " + address),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace lx::http
