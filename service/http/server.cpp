#include "http/server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

#include "common/ids.h"
#include "common/utc_time.h"
#include "http/api_error.h"

namespace lx::http {

namespace {

// Request latency is a duration: measured on the monotonic clock, not the service's clock.
using Clock = std::chrono::steady_clock;
using Routing = httplib::Server::HandlerResponse;

constexpr std::size_t kFileChunk = std::size_t{64} * 1024;

// httplib serves a request on one worker thread from its pre-routing step to its logger call,
// so the start time of the request in progress can live with the thread.
thread_local std::optional<Clock::time_point> tRequestStart;

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string mediaType(std::string_view contentType) {
  auto type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  return lowerCase(type);
}

std::string dumpJson(const nlohmann::json& value) {
  // Replace invalid UTF-8 instead of failing: a stored text must never break an answer.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string errorBody(const ApiError& error, const std::string& requestId) {
  return dumpJson({{"code", error.code()}, {"message", error.message()}, {"requestId", requestId}});
}

std::string requestIdOf(httplib::Response& res) {
  if (!res.has_header(kRequestIdHeader)) res.set_header(kRequestIdHeader, randomHex(8));
  return res.get_header_value(kRequestIdHeader);
}

// Replaces whatever the response held with the JSON error body; keeps the request id.
void writeError(httplib::Response& res, const ApiError& error, const HeaderList& extra = {}) {
  const std::string requestId = requestIdOf(res);
  res.headers.clear();
  res.set_header(kRequestIdHeader, requestId);
  for (const auto& [name, value] : extra) res.set_header(name, value);
  res.status = error.status();
  res.set_content(errorBody(error, requestId), kJsonContentType);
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

enum class BodyRead { Complete, TooLarge, Broken };

// Reads the body into `into` (or discards it when null) without ever holding more than
// `limit` bytes: past the limit the rest is read and dropped so that the connection stays
// usable for the next request.
BodyRead readBody(const httplib::ContentReader& reader, httplib::Response& res, std::size_t limit,
                  std::string* into) {
  std::size_t total = 0;
  bool over = false;
  const bool complete = reader([&](const char* data, std::size_t size) {
    total += size;
    if (!over && total > limit) {
      over = true;
      if (into != nullptr) std::string().swap(*into);
    }
    if (!over && into != nullptr) into->append(data, size);
    return true;
  });
  if (res.status == 413) return BodyRead::TooLarge;  // the library's hard limit
  if (!complete) return BodyRead::Broken;
  return over ? BodyRead::TooLarge : BodyRead::Complete;
}

struct BodyFraming {
  bool present = false;
  bool valid = true;
};

// HTTP/1.1: a request has a body only with Transfer-Encoding: chunked or a Content-Length above
// zero; httplib would otherwise wait for the connection to close.
BodyFraming bodyFraming(const httplib::Request& req) {
  if (lowerCase(req.get_header_value("Transfer-Encoding")).find("chunked") != std::string::npos) {
    return {true, true};
  }
  if (!req.has_header("Content-Length")) return {false, true};
  const std::string text = req.get_header_value("Content-Length");
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc{} || end != text.data() + text.size()) return {false, false};
  return {length > 0, true};
}

}  // namespace

struct HttpServer::Impl {
  const Router& router;
  Log& log;
  ServerOptions options;
  std::size_t hardLimit;
  std::unique_ptr<httplib::Server> server;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> runEntered{false};
  std::atomic<bool> runExited{false};

  Impl(const Router& r, Log& l, ServerOptions o)
      : router(r), log(l), options(std::move(o)), hardLimit(r.largestBodyLimit(options.maxBody)) {
    if (!options.tlsCert.empty()) {
      auto tls =
          std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
      if (!tls->is_valid()) {
        throw std::runtime_error("cannot load the TLS certificate " + options.tlsCert.string() +
                                 " with the key " + options.tlsKey.string());
      }
      server = std::move(tls);
    } else {
      server = std::make_unique<httplib::Server>();
    }
    configure();
  }

  void configure() {
    const unsigned threads = std::max(1u, options.threads);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server->set_keep_alive_max_count(options.keepAliveRequests);
    server->set_keep_alive_timeout(options.keepAliveSeconds);
    server->set_tcp_nodelay(true);
    server->set_payload_max_length(hardLimit);

    server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      tRequestStart = Clock::now();
      res.set_header(kRequestIdHeader, randomHex(8));
      if (!parseMethod(req.method)) {  // TRACE, CONNECT, …
        writeError(res, ApiError::methodNotAllowed());
        return Routing::Handled;
      }
      return Routing::Unhandled;
    });

    auto withoutBody = [this](const httplib::Request& req, httplib::Response& res) {
      handle(req, res, nullptr);
    };
    auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) { handle(req, res, &reader); };
    server->Get(".*", withoutBody);
    server->Options(".*", withoutBody);
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);
    server->Delete(".*", withBody);

    // Statuses that the library answers by itself (malformed requests, its body limit).
    server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) writeError(res, ApiError::forStatus(res.status));
    });
    server->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, const std::exception_ptr&) {
          log.error(requestIdOf(res) + " unhandled error in " + req.method + " " + req.path);
          writeError(res, ApiError::internal());
        });
    server->set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
          if (req.get_header_value<std::uint64_t>("Content-Length") > hardLimit) {
            writeError(res, ApiError::payloadTooLarge());
            return 413;
          }
          return 100;
        });
    server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      writeAccessLine(req, res);
    });
  }

  void handle(const httplib::Request& raw, httplib::Response& res,
              const httplib::ContentReader* reader) {
    const std::string requestId = requestIdOf(res);
    std::optional<Request> request;
    HeaderList errorHeaders;  // headers that belong to a refusal (Allow)
    auto headersForError = [&] {
      HeaderList headers = request ? request->responseHeaders() : HeaderList{};
      headers.insert(headers.end(), errorHeaders.begin(), errorHeaders.end());
      return headers;
    };
    try {
      Reply reply = dispatch(raw, res, reader, requestId, request, errorHeaders);
      write(res, reply, request ? request->responseHeaders() : HeaderList{});
    } catch (const ApiError& error) {
      writeError(res, error, headersForError());
    } catch (const std::exception& error) {
      log.error(requestId + " unhandled error in " + raw.method + " " + raw.path + ": " +
                error.what());
      writeError(res, ApiError::internal(), headersForError());
    } catch (...) {
      log.error(requestId + " unhandled error in " + raw.method + " " + raw.path);
      writeError(res, ApiError::internal(), headersForError());
    }
    // Handlers choose content encodings themselves (the web edition's precompressed files);
    // keep the library from compressing answers again on its own.
    const_cast<httplib::Request&>(raw).headers.erase("Accept-Encoding");
  }

  // Reads the body and drops it: the request is refused, but the connection stays usable.
  static void discardBody(const httplib::Request& raw, const httplib::ContentReader* reader,
                          httplib::Response& res) {
    if (reader != nullptr && bodyFraming(raw).present) {
      readBody(*reader, res, std::numeric_limits<std::size_t>::max(), nullptr);
    }
  }

  Reply dispatch(const httplib::Request& raw, httplib::Response& res,
                 const httplib::ContentReader* reader, const std::string& requestId,
                 std::optional<Request>& request, HeaderList& errorHeaders) {
    const Method method = *parseMethod(raw.method);

    if (!Router::isApiPath(raw.path)) {
      discardBody(raw, reader, res);
      if (method != Method::Get) {
        errorHeaders.emplace_back("Allow", "GET, HEAD");
        throw ApiError::methodNotAllowed();
      }
      if (!router.fallback()) throw ApiError::notFound("页面不存在");
      request.emplace(raw, requestId, PathParams{}, std::string{});
      return router.fallback()(*request);
    }

    auto match = router.match(method, raw.path);
    if (match.route == nullptr) {
      discardBody(raw, reader, res);
      if (match.allowed.empty()) throw ApiError::routeNotFound();
      errorHeaders.emplace_back("Allow", allowHeader(match.allowed));
      throw ApiError::methodNotAllowed();
    }
    const Route& route = *match.route;

    std::string body;
    if (reader != nullptr) {
      const BodyFraming framing = bodyFraming(raw);
      if (!framing.valid) throw ApiError::badRequest();
      if (framing.present) {
        const auto& accepts = route.options.accepts;
        if (std::find(accepts.begin(), accepts.end(),
                      mediaType(raw.get_header_value("Content-Type"))) == accepts.end()) {
          discardBody(raw, reader, res);
          throw ApiError::unsupportedMediaType();
        }
        const std::size_t limit = route.options.maxBody ? route.options.maxBody : options.maxBody;
        switch (readBody(*reader, res, limit, &body)) {
          case BodyRead::Complete:
            break;
          case BodyRead::TooLarge:
            throw ApiError::payloadTooLarge();
          case BodyRead::Broken:
            throw ApiError::badRequest();
        }
      }
    }

    request.emplace(raw, requestId, std::move(match.params), std::move(body));
    for (const auto& middleware : router.middleware()) middleware(*request, route);
    return route.handler(*request);
  }

  void write(httplib::Response& res, const Reply& reply, const HeaderList& extra) {
    if (reply.status() < 200 || reply.status() > 299) {
      throw std::logic_error("handlers answer 2xx and throw ApiError for everything else");
    }
    switch (reply.kind()) {
      case Reply::Kind::Json:
        if (!reply.jsonBody().is_object() && !reply.jsonBody().is_array()) {
          throw std::logic_error("a JSON answer must be an object or an array");
        }
        res.set_content(dumpJson(reply.jsonBody()), kJsonContentType);
        break;
      case Reply::Kind::NoContent:
        break;
      case Reply::Kind::Bytes:
        if (reply.bytesBody().empty()) throw std::logic_error("a 2xx answer must not be empty");
        res.set_content(reply.bytesBody(), reply.contentType());
        break;
      case Reply::Kind::File: {
        auto file = std::make_shared<std::ifstream>(reply.filePath(), std::ios::binary);
        if (!*file || reply.fileSize() == 0) {
          throw std::runtime_error("cannot read " + reply.filePath().string());
        }
        res.set_content_provider(
            static_cast<std::size_t>(reply.fileSize()), reply.contentType(),
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
              char buffer[kFileChunk];
              file->seekg(static_cast<std::streamoff>(offset));
              file->read(buffer, static_cast<std::streamsize>(std::min(length, kFileChunk)));
              const auto got = file->gcount();
              return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
            });
        break;
      }
    }
    res.status = reply.status();
    for (const auto& [name, value] : reply.headers()) res.set_header(name, value);
    for (const auto& [name, value] : extra) res.set_header(name, value);
  }

  void writeAccessLine(const httplib::Request& req, const httplib::Response& res) {
    double millis = 0;
    if (tRequestStart) {
      millis = std::chrono::duration<double, std::milli>(Clock::now() - *tRequestStart).count();
      tRequestStart.reset();
    }
    std::string bytes = res.get_header_value("Content-Length");
    if (bytes.empty()) bytes = std::to_string(res.body.size());
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fms", millis);
    std::string line = log.timestamp();
    line += ' ';
    line += res.get_header_value(kRequestIdHeader);
    line += ' ';
    line += printable(req.method.empty() ? "-" : req.method);
    line += ' ';
    line += printable(req.path.empty() ? "-" : req.path);
    line += ' ';
    line += std::to_string(res.status);
    line += ' ';
    line += bytes;
    line += ' ';
    line += duration;
    log.write(line);
  }

  void run() {
    runEntered = true;
    if (!stopRequested) server->listen_after_bind();
    runExited = true;
  }

  void stop() {
    stopRequested = true;
    // run() may be between its start and the library's listening loop: wait until the loop
    // runs, so that stopping it is not lost.
    for (int i = 0; i < 2000 && runEntered && !runExited && !server->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server->stop();
  }
};

HttpServer::HttpServer(const Router& router, Log& log, ServerOptions options)
    : impl_(std::make_unique<Impl>(router, log, std::move(options))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  if (port == 0) {
    const int bound = impl_->server->bind_to_any_port(host);
    if (bound < 0) throw std::runtime_error("cannot listen on " + host);
    return bound;
  }
  if (!impl_->server->bind_to_port(host, port)) {
    throw std::runtime_error("cannot listen on " + host + " port " + std::to_string(port));
  }
  return port;
}

void HttpServer::run() { impl_->run(); }

void HttpServer::stop() { impl_->stop(); }

}  // namespace lx::http
