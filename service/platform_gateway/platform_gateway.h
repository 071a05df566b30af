// The trading platforms as the service sees them: one dialect per platform turns the same
// operations (sign in, check a sign-in, read, take down and put back a product, read the goods
// list) into that platform's requests and reads its answers into the same records. A request
// that fails throws PlatformFailure with what was sent and what came back, ready to be kept
// with a task item.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform_gateway/transport.h"
#include "platform_tasks/task_engine.h"

namespace lx::platform_gateway {

// A store's sign-in on its platform: the headers every call sends (a cookie or a token).
struct StoreSession {
  Headers headers;
};

struct SellerProfile {
  std::string externalUserId;
  std::string nickname;
};

// A product as both platforms describe it.
struct PlatformProduct {
  std::string externalId;    // the platform's id
  std::string externalCode;  // its display number
  std::string status;        // 待审核, 上架中, 已下架, 交易中…
  std::string publishStep;   // 盼之 only; empty once on sale
  std::string rejectReason;
  std::string title;
  std::string url;
  std::int64_t priceCents = 0;
};

struct GoodsPage {
  std::vector<PlatformProduct> items;
  std::int64_t total = 0;
  std::int64_t pages = 0;
};

// A game of the platform's catalogue.
struct PlatformGame {
  std::string code;
  std::string name;
};

// A game of a platform's catalogue as the operator's account sees it.
struct CatalogueGame {
  std::string id;
  std::string name;
  std::string iconUrl;
  bool opened = false;              // the merchant account has the game opened
  std::optional<bool> batchImport;  // nothing when the platform does not say
  std::string templateUrl;
  std::string templateUpdatedAt;
};

struct CataloguePage {
  std::vector<CatalogueGame> items;
  std::int64_t total = 0;
};

// What a game's publishing page asks for.
struct PublishField {
  std::string key;
  std::string label;
  bool required = false;
  std::string control;  // image, input, multi, single, text
  std::vector<std::string> options;
  std::vector<std::string> modes;  // where the field is used
};

struct PublishServer {
  std::string id;
  std::string label;
  std::vector<std::string> path;  // names from region to server
};

struct PublishConfig {
  std::vector<PublishField> fields;
  std::vector<PublishServer> servers;
  std::vector<std::string> shots;   // screenshot methods
  std::int64_t combos = 0;          // region/server combinations asked for
  bool truncated = false;           // not every combination was asked for
  std::vector<std::string> errors;  // combinations that failed
};

// What a new product is made of. Amounts are cents.
struct ProductDraft {
  std::string gameCode;
  std::string title;
  std::string description;
  std::vector<std::string> images;
  std::int64_t priceCents = 0;
  std::string sellerPhone;
  std::string subAccountId;
  std::string gameAccount;
  std::string gamePassword;
};

// A QR authorization on the platform: before a product exists (螃蟹, the publish authorization)
// or for a product waiting for it (盼之, "授权上号").
struct AuthTicket {
  std::string id;  // what the status is asked by: the authorization (螃蟹) or the product (盼之)
  std::string qrUrl;   // the address the QR code carries
  std::string status;  // 待扫码, 授权中, 授权成功, 授权失败, 需人工处理
  bool expired = false;
  std::string expiresAt;  // ISO UTC
  // 盼之: where the product stands after the authorization.
  std::string publishStep;
  std::string productStatus;
};

// Which goods a list reads.
enum class GoodsTab { All, OnSale, OffShelf, Sold, Reviewing };

class PlatformFailure : public std::runtime_error {
 public:
  enum class Kind {
    NoAnswer,        // refused, dropped or timed out
    ServerError,     // HTTP 5xx or an answer that cannot be read
    SessionExpired,  // the store must sign in again
    Throttled,       // the platform's risk control
    Refused,         // the platform said no (bad input, wrong state, a business error)
  };
  PlatformFailure(Kind kind, platform_tasks::Failure failure)
      : std::runtime_error(failure.message), kind_(kind), failure_(std::move(failure)) {}

  Kind kind() const { return kind_; }
  const platform_tasks::Failure& failure() const { return failure_; }
  // Whether another try later may work.
  bool retryable() const {
    return kind_ == Kind::NoAnswer || kind_ == Kind::ServerError || kind_ == Kind::Throttled;
  }

 private:
  Kind kind_;
  platform_tasks::Failure failure_;
};

class PlatformDialect {
 public:
  explicit PlatformDialect(std::string baseUrl, std::chrono::milliseconds timeout)
      : baseUrl_(std::move(baseUrl)), timeout_(timeout) {}
  virtual ~PlatformDialect() = default;

  virtual std::string_view code() const = 0;
  // The request headers that carry a sign-in on this platform (what a pasted signed-in request
  // gives up).
  virtual std::vector<std::string_view> sessionHeaders() const = 0;
  // Where requests to this platform go (scheme, host and path prefix).
  const std::string& baseUrl() const { return baseUrl_; }
  virtual StoreSession signIn(Transport& transport, const std::string& account,
                              const std::string& password) const = 0;
  virtual SellerProfile profile(Transport& transport, const StoreSession& session) const = 0;
  virtual PlatformProduct query(Transport& transport, const StoreSession& session,
                                const std::string& externalId) const = 0;
  virtual PlatformProduct delist(Transport& transport, const StoreSession& session,
                                 const std::string& externalId) const = 0;
  virtual PlatformProduct relist(Transport& transport, const StoreSession& session,
                                 const std::string& externalId) const = 0;
  virtual std::vector<PlatformGame> games(Transport& transport) const = 0;
  // One page (from 1) of the platform's game catalogue, as the signed-in account sees it.
  virtual CataloguePage catalogue(Transport& transport, const StoreSession& session,
                                  std::int64_t page, std::int64_t pageSize) const = 0;
  // The publishing page of one of the platform's games.
  virtual PublishConfig publishConfig(Transport& transport, const StoreSession& session,
                                      const std::string& gameId) const = 0;
  // Whether a product is published only after a QR authorization (螃蟹); otherwise the product
  // is made first and authorized afterwards (盼之).
  virtual bool authorizesBeforePublish() const = 0;
  // Starts an authorization: of a publish in the game (螃蟹, `subject` the game's code), or of
  // the product (盼之, `subject` its id). Every start issues a new QR code.
  virtual AuthTicket startAuth(Transport& transport, const StoreSession& session,
                               const std::string& subject) const = 0;
  // The authorization's state, asked by `AuthTicket::id`.
  virtual AuthTicket authStatus(Transport& transport, const StoreSession& session,
                                const std::string& ticketId) const = 0;
  // Makes the product; on 螃蟹 with the succeeded authorization `authId`.
  virtual PlatformProduct publish(Transport& transport, const StoreSession& session,
                                  const ProductDraft& draft, const std::string& authId) const = 0;
  // `page` from 1.
  virtual GoodsPage listGoods(Transport& transport, const StoreSession& session, GoodsTab tab,
                              std::int64_t page) const = 0;

 protected:
  // A call to the platform's address with the store's sign-in, asking for JSON; a body is sent
  // as JSON.
  HttpCall request(std::string method, const std::string& path, const StoreSession& session,
                   std::string body = {}) const;

 private:
  std::string baseUrl_;
  std::chrono::milliseconds timeout_;
};

struct GatewayOptions {
  std::map<std::string, std::string> baseUrls;  // platform code -> base address
  std::chrono::milliseconds timeout{15000};
};

class PlatformGateway {
 public:
  explicit PlatformGateway(const GatewayOptions& options);
  // The platform's dialect; throws std::invalid_argument for a platform without one.
  const PlatformDialect& dialect(std::string_view platformCode) const;

 private:
  std::map<std::string, std::unique_ptr<PlatformDialect>, std::less<>> dialects_;
};

}  // namespace lx::platform_gateway
