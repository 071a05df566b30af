#include "http/server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "common/ids.h"
#include "http/api_error.h"

namespace lx::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = beast::error_code;

// Request latency and deadlines are durations: measured on the monotonic clock, not the
// service's clock.
using Clock = std::chrono::steady_clock;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr std::size_t kPiece = std::size_t{64} * 1024;  // body reads and file writes
// After the last answer on a connection, what the client still sends is read and dropped for a
// moment before the socket closes, so that the answer is not lost to a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = std::size_t{1} << 20;

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::string_view headerOf(const RequestHead& head, std::string_view name) {
  for (const auto& [key, value] : head.headers) {
    if (sameName(key, name)) return value;
  }
  return {};
}

std::string mediaType(std::string_view contentType) {
  auto type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  return lowerCase(type);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a request target, percent-decoded ('+' stays itself); a broken escape is kept.
std::string decodePath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  std::string path;
  path.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size()) {
      const int high = hexValue(target[i + 1]);
      const int low = hexValue(target[i + 2]);
      if (high >= 0 && low >= 0) {
        path += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    path += target[i];
  }
  return path;
}

// The peer's address as text; an IPv4 client of a dual-stack socket counts as its IPv4 address.
std::string addressText(const tcp::socket& socket) {
  ErrorCode error;
  const auto endpoint = socket.remote_endpoint(error);
  if (error) return "-";
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address.to_string();
}

std::string endpointText(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string dumpJson(const nlohmann::json& value) {
  // Replace invalid UTF-8 instead of failing: a stored text must never break an answer.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string allowHeader(const std::vector<Method>& methods) {
  std::string text;
  for (Method method : methods) {
    if (!text.empty()) text += ", ";
    text += methodName(method);
    if (method == Method::Get) text += ", HEAD";
  }
  return text;
}

ApiError tooManyConnections() {
  return {503, "TOO_MANY_CONNECTIONS", "来自同一地址的连接过多，请稍后重试"};
}

// An answer ready to be written: the status, headers (the request id first), and a body held
// in memory or a file sent in pieces.
struct Answer {
  int status = 200;
  HeaderList headers;
  std::string contentType;
  std::string body;
  std::shared_ptr<std::ifstream> file;
  std::uintmax_t fileSize = 0;

  std::uintmax_t length() const { return file ? fileSize : body.size(); }
};

Answer errorAnswer(const std::string& requestId, const ApiError& error,
                   const HeaderList& extra = {}) {
  Answer answer;
  answer.status = error.status();
  answer.headers.emplace_back(kRequestIdHeader, requestId);
  answer.headers.insert(answer.headers.end(), extra.begin(), extra.end());
  answer.contentType = kJsonContentType;
  answer.body =
      dumpJson({{"code", error.code()}, {"message", error.message()}, {"requestId", requestId}});
  return answer;
}

Answer answerOf(const Reply& reply, const std::string& requestId, const HeaderList& extra) {
  if (reply.status() < 200 || reply.status() > 299) {
    throw std::logic_error("handlers answer 2xx and throw ApiError for everything else");
  }
  Answer answer;
  switch (reply.kind()) {
    case Reply::Kind::Json:
      if (!reply.jsonBody().is_object() && !reply.jsonBody().is_array()) {
        throw std::logic_error("a JSON answer must be an object or an array");
      }
      answer.body = dumpJson(reply.jsonBody());
      answer.contentType = kJsonContentType;
      break;
    case Reply::Kind::NoContent:
      break;
    case Reply::Kind::Bytes:
      if (reply.bytesBody().empty()) throw std::logic_error("a 2xx answer must not be empty");
      answer.body = reply.bytesBody();
      answer.contentType = reply.contentType();
      break;
    case Reply::Kind::File:
      answer.file = std::make_shared<std::ifstream>(reply.filePath(), std::ios::binary);
      if (!*answer.file || reply.fileSize() == 0) {
        throw std::runtime_error("cannot read " + reply.filePath().string());
      }
      answer.fileSize = reply.fileSize();
      answer.contentType = reply.contentType();
      break;
  }
  answer.status = reply.status();
  answer.headers.emplace_back(kRequestIdHeader, requestId);
  answer.headers.insert(answer.headers.end(), reply.headers().begin(), reply.headers().end());
  answer.headers.insert(answer.headers.end(), extra.begin(), extra.end());
  return answer;
}

// What is decided about a request from its head alone, before its body is read.
struct Plan {
  const Route* route = nullptr;  // null: the web edition's fallback (or a refusal)
  PathParams params;
  bool keepsBody = false;  // the body goes to the handler; otherwise it is read and dropped
  std::size_t bodyLimit = 0;
  std::optional<ApiError> refusal;
  HeaderList refusalHeaders;  // Allow
};

// A complete request on its way to a worker thread.
struct Job {
  RequestHead head;
  std::string requestId;
  const Route* route = nullptr;
  PathParams params;
  std::string body;
};

class Connection;

// What the connections share: the options, the router, the log, the worker threads and the
// count of open connections per client address.
class Core {
 public:
  Core(const Router& router, Log& log, ServerOptions options)
      : router_(router),
        log_(log),
        options_(std::move(options)),
        workers_(std::max(1u, options_.threads)),
        slowWorkers_(std::max(1u, options_.slowThreads)) {}

  const ServerOptions& options() const { return options_; }
  asio::thread_pool& workers() { return workers_; }
  asio::thread_pool& slowWorkers() { return slowWorkers_; }
  bool stopping() const { return stopping_; }
  void setStopping() { stopping_ = true; }

  // Counts a new connection of `address`; false when the address already has its share.
  bool admit(const std::string& address) {
    const std::lock_guard lock(mutex_);
    auto& count = perAddress_[address];
    if (count >= options_.maxConnectionsPerAddress) {
      if (count == 0) perAddress_.erase(address);
      return false;
    }
    ++count;
    return true;
  }

  void enter(Connection* connection, const std::weak_ptr<Connection>& handle) {
    const std::lock_guard lock(mutex_);
    open_.emplace(connection, handle);
  }

  void leave(Connection* connection, const std::string& address, bool admitted) {
    const std::lock_guard lock(mutex_);
    open_.erase(connection);
    if (!admitted) return;
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }

  std::vector<std::shared_ptr<Connection>> openConnections() {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Connection>> list;
    for (const auto& [key, handle] : open_) {
      if (auto connection = handle.lock()) list.push_back(std::move(connection));
    }
    return list;
  }

  Plan plan(const RequestHead& head, bool hasBody) const {
    Plan plan;
    const auto method = parseMethod(head.method);
    if (!method) {  // TRACE, CONNECT, …
      plan.refusal = ApiError::methodNotAllowed();
      return plan;
    }
    if (!Router::isApiPath(head.path)) {
      if (*method != Method::Get) {
        plan.refusal = ApiError::methodNotAllowed();
        plan.refusalHeaders.emplace_back("Allow", "GET, HEAD");
      } else if (!router_.fallback()) {
        plan.refusal = ApiError::notFound("页面不存在");
      }
      return plan;
    }
    auto match = router_.match(*method, head.path);
    if (match.route == nullptr) {
      if (match.allowed.empty()) {
        plan.refusal = ApiError::routeNotFound();
      } else {
        plan.refusal = ApiError::methodNotAllowed();
        plan.refusalHeaders.emplace_back("Allow", allowHeader(match.allowed));
      }
      return plan;
    }
    plan.route = match.route;
    plan.params = std::move(match.params);
    if (hasBody && *method != Method::Get && *method != Method::Options) {
      const auto& accepts = plan.route->options.accepts;
      if (std::find(accepts.begin(), accepts.end(), mediaType(headerOf(head, "Content-Type"))) ==
          accepts.end()) {
        plan.refusal = ApiError::unsupportedMediaType();
        return plan;
      }
      plan.keepsBody = true;
      plan.bodyLimit = plan.route->options.maxBody ? plan.route->options.maxBody : options_.maxBody;
    }
    return plan;
  }

  // Runs on a worker thread: middleware, handler, and the answer or the error body.
  Answer produce(Job job) {
    const std::string method = job.head.method;
    const std::string path = job.head.path;
    std::optional<Request> request;
    auto headersForError = [&] { return request ? request->responseHeaders() : HeaderList{}; };
    try {
      if (job.route == nullptr) {
        request.emplace(std::move(job.head), job.requestId, PathParams{}, std::string{});
        return answerOf(router_.fallback()(*request), job.requestId, request->responseHeaders());
      }
      request.emplace(std::move(job.head), job.requestId, std::move(job.params),
                      std::move(job.body));
      for (const auto& middleware : router_.middleware()) middleware(*request, *job.route);
      const Reply reply = job.route->handler(*request);
      return answerOf(reply, job.requestId, request->responseHeaders());
    } catch (const ApiError& error) {
      return errorAnswer(job.requestId, error, headersForError());
    } catch (const std::exception& error) {
      if (auto translated = router_.translate(error)) {
        auto headers = headersForError();
        headers.insert(headers.end(), translated->headers.begin(), translated->headers.end());
        return errorAnswer(job.requestId, translated->error, headers);
      }
      log_.error(job.requestId + " unhandled error in " + method + " " + path + ": " +
                 error.what());
    } catch (...) {
      log_.error(job.requestId + " unhandled error in " + method + " " + path);
    }
    return errorAnswer(job.requestId, ApiError::internal(), headersForError());
  }

  void writeAccessLine(const std::string& requestId, const std::string& method,
                       const std::string& path, int status, std::uintmax_t bytes,
                       Clock::time_point started) {
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fms", millis);
    std::string line = log_.timestamp();
    line += ' ';
    line += requestId;
    line += ' ';
    line += printable(method.empty() ? "-" : method);
    line += ' ';
    line += printable(path.empty() ? "-" : path);
    line += ' ';
    line += std::to_string(status);
    line += ' ';
    line += std::to_string(bytes);
    line += ' ';
    line += duration;
    log_.write(line);
  }

 private:
  const Router& router_;
  Log& log_;
  ServerOptions options_;
  asio::thread_pool workers_;
  asio::thread_pool slowWorkers_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> perAddress_;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> open_;
};

// One accepted connection, seen by the server when it stops.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Core& core, std::string address, bool admitted)
      : core_(core), address_(std::move(address)), admitted_(admitted) {}
  virtual ~Connection() { core_.leave(this, address_, admitted_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Closes the connection unless a request of it is being handled or answered.
  virtual void stopGently() = 0;

 protected:
  Core& core_;
  const std::string address_;
  const bool admitted_;
};

// A connection's life: (TLS handshake,) requests read under their deadlines, each complete one
// handed to a worker, its answer written, until the client leaves, a deadline passes, the
// request count is reached or the server stops. Every step runs on the connection's strand.
template <typename Stream>
class Session final : public Connection {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  Session(Core& core, Stream stream, std::string address, bool admitted)
      : Connection(core, std::move(address), admitted), stream_(std::move(stream)) {}

  void start() {
    core_.enter(this, weak_from_this());
    asio::dispatch(stream_.get_executor(), [self = self()] { self->begin(); });
  }

  void stopGently() override {
    asio::dispatch(stream_.get_executor(), [self = self()] {
      if (self->phase_ != Phase::Handling && self->phase_ != Phase::Writing) self->closeNow();
    });
  }

 private:
  enum class Phase { Starting, Reading, Handling, Writing, Closing };

  std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
  // The buffer for body pieces, file pieces and lingering: taken when a request needs it and
  // given back when the connection waits for the next one, so that idle and slow connections
  // cost little memory.
  char* piece() {
    if (piece_.empty()) piece_.resize(kPiece);
    return piece_.data();
  }
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }
  const ServerOptions& options() const { return core_.options(); }

  void begin() {
    if constexpr (kTls) {
      lowest().expires_after(options().headTimeout);
      stream_.async_handshake(asio::ssl::stream_base::server, [self = self()](ErrorCode error) {
        if (error) return self->closeNow();
        self->afterHandshake();
      });
    } else {
      afterHandshake();
    }
  }

  void afterHandshake() {
    if (!admitted_) {
      // Refused for its address: answered at once, whatever it sends.
      started_ = Clock::now();
      requestId_ = randomHex(8);
      keepAlive_ = false;
      send(errorAnswer(requestId_, tooManyConnections()));
      return;
    }
    nextRequest(true);
  }

  void nextRequest(bool first) {
    if (core_.stopping()) return closeNow();
    phase_ = Phase::Reading;
    std::vector<char>().swap(piece_);
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(options().maxHeadBytes));
    // The body is counted here (see readBody). Not boost::none: Boost 1.74 compares a length
    // with the empty optional and refuses every body.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    if (first || buffer_.size() > 0) return readHead();
    // Between requests the connection may stay idle for the keep-alive time; the head deadline
    // runs from the next request's first byte.
    lowest().expires_after(std::chrono::seconds(options().keepAliveSeconds));
    stream_.async_read_some(buffer_.prepare(1024),
                            [self = self()](ErrorCode error, std::size_t size) {
                              self->buffer_.commit(size);
                              if (error) return self->closeNow();
                              self->readHead();
                            });
  }

  void readHead() {
    lowest().expires_after(options().headTimeout);
    wire::async_read_header(stream_, buffer_, *parser_,
                            [self = self()](ErrorCode error, std::size_t) { self->onHead(error); });
  }

  void onHead(ErrorCode error) {
    if (error) return failRead(error);
    auto& message = parser_->get();
    started_ = Clock::now();
    requestId_ = randomHex(8);
    version_ = message.version();
    keepAlive_ = message.keep_alive() && ++served_ < options().keepAliveRequests;

    RequestHead head;
    head.method = std::string(message.method_string());
    head.target = std::string(message.target());
    head.path = decodePath(head.target);
    head.remoteAddress = address_;
    for (const auto& field : message) {
      head.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    method_ = head.method;
    path_ = head.path;
    headOnly_ = head.method == "HEAD";

    const bool hasBody = !parser_->is_done();
    plan_ = core_.plan(head, hasBody);
    if (plan_.route != nullptr && plan_.route->options.secretPath) path_ = plan_.route->pattern;
    head_ = std::move(head);
    body_.clear();
    received_ = 0;
    over_ = false;
    if (!hasBody) return finishRequest();

    const auto length = parser_->content_length();
    const std::size_t allowed = plan_.keepsBody ? plan_.bodyLimit : 0;
    over_ = plan_.keepsBody && length && *length > allowed;
    const bool refused = plan_.refusal || over_;
    if (beast::iequals(message[wire::field::expect], "100-continue")) {
      // The client waits before sending its body: a refusal is answered now, without it (and
      // the connection then closes, since the client may send the body anyway).
      if (refused) {
        keepAlive_ = false;
        return finishRequest();
      }
      phase_ = Phase::Writing;
      lowest().expires_after(options().sendTimeout);
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = self()](ErrorCode error, std::size_t) {
                          if (error) return self->closeNow();
                          self->startBody();
                        });
      return;
    }
    if (length && *length > allowed + options().maxDiscard) {
      keepAlive_ = false;  // too much to read only to drop it
      return finishRequest();
    }
    startBody();
  }

  void startBody() {
    phase_ = Phase::Reading;
    bodyStarted_ = Clock::now();
    readBody();
  }

  // Reads the body in pieces under a deadline that grows with what has arrived, keeping at
  // most the route's limit and dropping the rest.
  void readBody() {
    auto& body = parser_->get().body();
    body.data = piece();
    body.size = kPiece;
    const auto allowance = std::chrono::milliseconds(
        received_ * 1000 / std::max<std::size_t>(1, options().minBodyRate));
    lowest().expires_at(bodyStarted_ + options().bodyTimeout + allowance);
    // One read at a time (not async_read, which waits until the piece is full), so that the
    // deadline moves on as the bytes arrive.
    wire::async_read_some(
        stream_, buffer_, *parser_,
        [self = self()](ErrorCode error, std::size_t) { self->onBodyPiece(error); });
  }

  void onBodyPiece(ErrorCode error) {
    if (error == wire::error::need_buffer) error = {};
    if (error) return failRead(error);
    const std::size_t size = kPiece - parser_->get().body().size;
    received_ += size;
    const std::size_t limit = plan_.keepsBody ? plan_.bodyLimit : 0;
    if (plan_.keepsBody && !over_ && received_ > limit) {
      over_ = true;
      std::string().swap(body_);
    }
    if (plan_.keepsBody && !over_) body_.append(piece(), size);
    if (!parser_->is_done()) {
      if (received_ > limit + options().maxDiscard) {
        keepAlive_ = false;
        return finishRequest();
      }
      return readBody();
    }
    finishRequest();
  }

  // A read that failed: a malformed request (400, 431), a client that left, or a deadline that
  // passed. The stream closes the socket itself at a deadline: a client that slow is not
  // answered.
  void failRead(ErrorCode error) {
    if (error == wire::error::header_limit) return refuseAndClose(ApiError::forStatus(431));
    if (error.category() == wire::make_error_code(wire::error::bad_target).category() &&
        error != wire::error::end_of_stream && error != wire::error::partial_message) {
      return refuseAndClose(ApiError::badRequest());
    }
    closeNow();
  }

  void refuseAndClose(const ApiError& error) {
    if (!parser_ || !parser_->is_header_done()) {
      started_ = Clock::now();
      requestId_ = randomHex(8);
      method_.clear();
      path_.clear();
      version_ = 11;
    }
    keepAlive_ = false;
    send(errorAnswer(requestId_, error));
  }

  // The request's body is in (or dropped): a refusal is answered here, anything else goes to a
  // worker thread.
  void finishRequest() {
    if (plan_.refusal) return send(errorAnswer(requestId_, *plan_.refusal, plan_.refusalHeaders));
    if (over_) return send(errorAnswer(requestId_, ApiError::payloadTooLarge()));
    phase_ = Phase::Handling;
    // Cancelling the deadline: a handler may take its time; the connection waits.
    lowest().expires_never();
    auto& pool =
        plan_.route != nullptr && plan_.route->options.slow ? core_.slowWorkers() : core_.workers();
    Job job{std::move(head_), requestId_, plan_.route, std::move(plan_.params), std::move(body_)};
    asio::post(pool, [self = self(), job = std::move(job),
                      guard = asio::make_work_guard(stream_.get_executor())]() mutable {
      Answer answer = self->core_.produce(std::move(job));
      asio::post(self->stream_.get_executor(),
                 [self, answer = std::move(answer)]() mutable { self->send(std::move(answer)); });
    });
  }

  void send(Answer answer) {
    phase_ = Phase::Writing;
    answer_ = std::move(answer);
    if (core_.stopping()) keepAlive_ = false;
    auto& response = response_.emplace();
    response.version(version_);
    response.result(static_cast<unsigned>(answer_.status));
    for (const auto& [name, value] : answer_.headers) response.insert(name, value);
    if (!answer_.contentType.empty()) response.set(wire::field::content_type, answer_.contentType);
    response.keep_alive(keepAlive_);
    bytes_ = answer_.length();
    if (answer_.status != 204) response.content_length(bytes_);
    if (!headOnly_ && !answer_.file) response.body() = std::move(answer_.body);
    serializer_.emplace(response);
    writeHead();
  }

  // The head and an in-memory body go out through the serializer in pieces, each under the
  // send deadline; a file follows in pieces of its own.
  void writeHead() {
    lowest().expires_after(options().sendTimeout);
    wire::async_write_some(stream_, *serializer_, [self = self()](ErrorCode error, std::size_t) {
      if (error) return self->closeNow();
      if (!self->serializer_->is_done()) return self->writeHead();
      if (self->answer_.file && !self->headOnly_) return self->writeFilePiece(0);
      self->sent();
    });
  }

  void writeFilePiece(std::uintmax_t offset) {
    if (offset >= answer_.fileSize) return sent();
    const auto wanted =
        static_cast<std::streamsize>(std::min<std::uintmax_t>(kPiece, answer_.fileSize - offset));
    answer_.file->read(piece(), wanted);
    const auto got = answer_.file->gcount();
    if (got <= 0) return closeNow();  // the file shrank: the announced length cannot be kept
    lowest().expires_after(options().sendTimeout);
    asio::async_write(stream_, asio::buffer(piece(), static_cast<std::size_t>(got)),
                      [self = self(), offset](ErrorCode error, std::size_t size) {
                        if (error) return self->closeNow();
                        self->writeFilePiece(offset + size);
                      });
  }

  void sent() {
    core_.writeAccessLine(requestId_, method_, path_, answer_.status, bytes_, started_);
    answer_ = Answer{};
    serializer_.reset();
    response_.reset();
    requestId_.clear();
    if (keepAlive_ && !core_.stopping()) return nextRequest(false);
    closeGently();
  }

  // Ends the sending side, then reads and drops what the client still sends for a moment, so
  // that the last answer reaches it rather than a reset.
  void closeGently() {
    phase_ = Phase::Closing;
    if (core_.stopping()) return closeNow();
    lowest().expires_after(kLingerTime);
    if constexpr (kTls) {
      stream_.async_shutdown([self = self()](ErrorCode) { self->closeNow(); });
    } else {
      ErrorCode ignored;
      lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      linger(0);
    }
  }

  void linger(std::size_t dropped) {
    if (dropped > kLingerBytes) return closeNow();
    lowest().async_read_some(asio::buffer(piece(), kPiece),
                             [self = self(), dropped](ErrorCode error, std::size_t size) {
                               if (error) return self->closeNow();
                               self->linger(dropped + size);
                             });
  }

  void closeNow() {
    phase_ = Phase::Closing;
    ErrorCode ignored;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().close();
  }

  Stream stream_;
  Phase phase_ = Phase::Starting;
  beast::flat_buffer buffer_;
  std::optional<wire::request_parser<wire::buffer_body>> parser_;
  std::vector<char> piece_;  // see piece()
  std::size_t served_ = 0;

  // The request in hand.
  RequestHead head_;
  Plan plan_;
  std::string requestId_;
  std::string method_;
  std::string path_;
  unsigned version_ = 11;
  bool keepAlive_ = false;
  bool headOnly_ = false;
  bool over_ = false;
  std::string body_;
  std::size_t received_ = 0;
  Clock::time_point started_;
  Clock::time_point bodyStarted_;

  // The answer being written.
  Answer answer_;
  std::uintmax_t bytes_ = 0;
  std::optional<wire::response<wire::string_body>> response_;
  std::optional<wire::response_serializer<wire::string_body>> serializer_;
};

}  // namespace

struct HttpServer::Impl {
  Core core;
  std::optional<asio::ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor{asio::make_strand(io)};
  asio::steady_timer retry{acceptor.get_executor()};

  Impl(const Router& router, Log& log, ServerOptions options)
      : core(router, log, std::move(options)) {
    const auto& o = core.options();
    if (!o.tlsCert.empty()) loadTls(o.tlsCert, o.tlsKey);
  }

  ~Impl() {
    core.workers().join();
    core.slowWorkers().join();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void loadTls(const std::filesystem::path& cert, const std::filesystem::path& key) {
    auto& context = tls.emplace(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_compression);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    ErrorCode error;
    context.use_certificate_chain_file(cert.string(), error);
    if (!error) context.use_private_key_file(key.string(), asio::ssl::context::pem, error);
    if (error || SSL_CTX_check_private_key(context.native_handle()) != 1) {
      throw std::runtime_error("cannot load the TLS certificate " + cert.string() +
                               " with the key " + key.string());
    }
  }

  int bind(const std::string& host, int port) {
    const std::string text = endpointText(host, port);
    ErrorCode error;
    tcp::endpoint endpoint;
    const auto address = asio::ip::make_address(host, error);
    if (!error) {
      endpoint = tcp::endpoint(address, static_cast<std::uint16_t>(port));
    } else {
      tcp::resolver resolver(io);
      const auto found = resolver.resolve(host, std::to_string(port), error);
      if (error || found.empty()) {
        throw std::runtime_error("无法解析监听地址：" + text + " / cannot resolve " + text);
      }
      endpoint = *found.begin();
    }
    auto fail = [&](const ErrorCode& cause) {
      ErrorCode ignored;
      acceptor.close(ignored);
      if (cause == asio::error::address_in_use) {
        return std::runtime_error("端口已被占用：" + text + " / address already in use: " + text);
      }
      return std::runtime_error("无法监听 " + text + " / cannot listen on " + text + ": " +
                                cause.message());
    };
    // Never SO_REUSEPORT: a second service on the same port must fail here instead of sharing
    // the connections. SO_REUSEADDR only lets a restart bind over connections in TIME_WAIT.
    if (acceptor.open(endpoint.protocol(), error)) throw fail(error);
    if (acceptor.set_option(asio::socket_base::reuse_address(true), error)) throw fail(error);
    if (acceptor.bind(endpoint, error)) throw fail(error);
    if (acceptor.listen(asio::socket_base::max_listen_connections, error)) throw fail(error);
    return acceptor.local_endpoint().port();
  }

  void accept() {
    if (core.stopping() || !acceptor.is_open()) return;
    acceptor.async_accept(asio::make_strand(io), [this](ErrorCode error, tcp::socket socket) {
      onAccept(error, std::move(socket));
    });
  }

  void onAccept(ErrorCode error, tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (error) {
      // Out of descriptors or memory for a moment: try again shortly instead of spinning.
      retry.expires_after(std::chrono::milliseconds(50));
      retry.async_wait([this](ErrorCode waited) {
        if (!waited) accept();
      });
      return;
    }
    if (core.stopping()) return;
    ErrorCode ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::string address = addressText(socket);
    const bool admitted = core.admit(address);
    if (tls) {
      std::make_shared<Session<TlsStream>>(core, TlsStream(std::move(socket), *tls),
                                           std::move(address), admitted)
          ->start();
    } else {
      std::make_shared<Session<PlainStream>>(core, PlainStream(std::move(socket)),
                                             std::move(address), admitted)
          ->start();
    }
    accept();
  }

  void run() {
    asio::post(acceptor.get_executor(), [this] { accept(); });
    std::vector<std::thread> more;
    for (unsigned i = 1; i < core.options().ioThreads; ++i) more.emplace_back([this] { io.run(); });
    io.run();
    for (auto& thread : more) thread.join();
  }

  void stop() {
    core.setStopping();
    asio::post(acceptor.get_executor(), [this] {
      ErrorCode ignored;
      acceptor.close(ignored);
      retry.cancel();
    });
    for (const auto& connection : core.openConnections()) connection->stopGently();
  }
};

HttpServer::HttpServer(const Router& router, Log& log, ServerOptions options)
    : impl_(std::make_unique<Impl>(router, log, std::move(options))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) { return impl_->bind(host, port); }

void HttpServer::run() { impl_->run(); }

void HttpServer::stop() { impl_->stop(); }

}  // namespace lx::http
