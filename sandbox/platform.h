#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "faults.h"
#include "store.h"

namespace sandbox {

// Why a platform request was turned down; each dialect maps it to its own code and text.
enum class Refusal {
  SessionInvalid,
  LoginFailed,
  LoginRefused,
  BadInput,
  GameNotFound,
  NotFound,
  WrongState,
  AuthNotFound,
  AuthNotReady,
  AuthUsed,
  AuthExpired,
};

class PlatformError : public std::runtime_error {
 public:
  PlatformError(Refusal refusal, const std::string& message)
      : std::runtime_error(message), refusal_(refusal) {}
  [[nodiscard]] Refusal refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

// Product states, the same words on both platforms.
namespace state {
inline constexpr const char* kReviewing = "待审核";
inline constexpr const char* kOnSale = "上架中";
inline constexpr const char* kRejected = "审核被拒";
inline constexpr const char* kOffShelf = "已下架";
inline constexpr const char* kTrading = "交易中";
inline constexpr const char* kSold = "已出售";
inline constexpr const char* kDeleted = "已删除";
inline constexpr const char* kUnpublished = "待发布";
}  // namespace state

// The platforms' state and rules, dialect-neutral. Records are JSON documents:
//   seller  {id, account, password, externalUserId, nickname, refusedLogin, personal,
//            sessionSeconds}
//   game, game-config: see catalogue.h (per platform)
//   session {token, sellerId, createdAt, expiresAt}
//   product {id, code, sellerId, gameCode, title, description, attributes, images, priceCents,
//            sellerPhone, subAccountId, gameAccount, gamePassword, state, publishStep,
//            review {mode, afterSeconds, reason}, reviewDueAt, stepOutcome, rejectReason,
//            authId, createdAt, updatedAt, listedAt}
//   auth    {id, token, kind (publish|authorize), sellerId, gameCode, productId, status,
//            result, resultAfterSeconds, scannedAt, resultAt, used, createdAt, expiresAt}
//   order   {id, orderNo, productId, productCode, priceCents, buyer, state, createdAt}
// Times are epoch milliseconds of the platform clock. Reviews and authorizations progress
// lazily: every read first settles what the clock says has happened.
class Platform {
 public:
  Platform(Store& store, Clock& clock, Faults& faults);

  [[nodiscard]] int64_t now() const { return clock_.nowMs(); }

  // Sellers and sessions.
  nlohmann::json login(const std::string& platform, const std::string& account,
                       const std::string& password);
  nlohmann::json sellerForSession(const std::string& platform, const std::string& token);
  std::optional<nlohmann::json> seller(const std::string& platform, int64_t id);

  // The platform's game catalogue: 螃蟹 keys games by code, 盼之 by numeric id. Products are
  // checked against the attributes of their game on their platform.
  std::vector<nlohmann::json> games(const std::string& platform);
  nlohmann::json game(const std::string& platform, const std::string& gameId);
  // The game's publishing-page config (neutral form, catalogue.h).
  nlohmann::json gameConfig(const std::string& platform, const std::string& gameId);

  // Authorizations. 螃蟹 authorizes before the product exists (kind publish), 盼之 after it
  // (kind authorize).
  nlohmann::json startPublishAuth(const std::string& platform, int64_t sellerId,
                                  const std::string& gameCode);
  nlohmann::json startProductAuth(const std::string& platform, int64_t sellerId,
                                  const std::string& productRef);
  nlohmann::json auth(const std::string& platform, const std::string& authId, int64_t sellerId);
  nlohmann::json productAuth(const std::string& platform, const std::string& productRef,
                             int64_t sellerId);
  nlohmann::json authByToken(const std::string& platform, const std::string& token);
  nlohmann::json scan(const std::string& platform, const std::string& token);

  // Products. A seller id of 0 means any seller (pages, control API).
  nlohmann::json publish(const std::string& platform, int64_t sellerId,
                         const nlohmann::json& fields, const std::string& authId);
  nlohmann::json createUnpublished(const std::string& platform, int64_t sellerId,
                                   const nlohmann::json& fields);
  nlohmann::json product(const std::string& platform, const std::string& ref, int64_t sellerId);
  nlohmann::json delist(const std::string& platform, const std::string& ref, int64_t sellerId);
  nlohmann::json relist(const std::string& platform, const std::string& ref, int64_t sellerId);
  nlohmann::json update(const std::string& platform, const std::string& ref, int64_t sellerId,
                        const nlohmann::json& fields);
  nlohmann::json resubmit(const std::string& platform, const std::string& ref, int64_t sellerId,
                          const std::string& gameAccount, const std::string& gamePassword);
  struct Page {
    std::vector<nlohmann::json> items;
    int64_t total = 0;
  };
  // Products of a seller whose state is one of `states` (all but 已删除 when empty), newest
  // first.
  Page list(const std::string& platform, int64_t sellerId, const std::vector<std::string>& states,
            int64_t page, int64_t pageSize);
  std::vector<nlohmann::json> onSale(const std::string& platform);
  nlohmann::json buy(const std::string& platform, const std::string& ref, const std::string& buyer);

  // Control.
  void reset();
  nlohmann::json seed(const nlohmann::json& body);
  void seedDemo(const nlohmann::json& demoSellers);
  nlohmann::json review(const std::string& platform, const std::string& ref, bool pass,
                        const std::string& reason);
  nlohmann::json controlEdit(const std::string& platform, const std::string& ref,
                             const nlohmann::json& body);
  nlohmann::json controlRelist(const std::string& platform, const std::string& ref);
  nlohmann::json controlDelete(const std::string& platform, const std::string& ref);
  nlohmann::json updateSeller(const std::string& platform, const std::string& account,
                              const nlohmann::json& body);
  int64_t expireSessions(const std::string& platform, const std::string& account,
                         const std::string& token);
  int64_t advanceClock(int64_t seconds);
  // Adds or replaces a game (a new one gets the default config), removes one, replaces a config.
  nlohmann::json putGame(const std::string& platform, const std::string& gameId,
                         const nlohmann::json& body);
  void deleteGame(const std::string& platform, const std::string& gameId);
  nlohmann::json putGameConfig(const std::string& platform, const std::string& gameId,
                               const nlohmann::json& body);
  std::vector<nlohmann::json> orders(const std::string& platform);
  // Every QR authorization of the platform, newest last: {id, token, kind, status, scanPath}.
  std::vector<nlohmann::json> authorizations(const std::string& platform);

 private:
  nlohmann::json loadProduct(const std::string& platform, const std::string& ref, int64_t sellerId);
  void saveProduct(const std::string& platform, nlohmann::json& product);
  void settleProduct(const std::string& platform, nlohmann::json& product);
  void settleAuth(const std::string& platform, nlohmann::json& auth, nlohmann::json* product);
  void finishAuthorize(const std::string& platform, const nlohmann::json& auth,
                       nlohmann::json& product);
  void startProcessing(const std::string& platform, nlohmann::json& product, int64_t from);
  nlohmann::json newAuth(const std::string& platform, int64_t sellerId, const std::string& kind,
                         const std::string& gameCode, int64_t productId);
  nlohmann::json addSeller(const std::string& platform, const nlohmann::json& entry);
  nlohmann::json addProduct(const std::string& platform, int64_t sellerId, nlohmann::json fields,
                            const std::string& state);
  nlohmann::json sellerByAccount(const std::string& platform, const std::string& account);
  nlohmann::json gameRecord(const std::string& platform, const std::string& gameId);
  void seedCatalogue();
  std::string randomToken();

  Store& store_;
  Clock& clock_;
  Faults& faults_;
  std::mutex mutex_;
  std::mt19937_64 random_;
};

// Checks and normalises product fields (internal names); `partial` allows missing fields.
nlohmann::json validateFields(const nlohmann::json& fields, const nlohmann::json& game,
                              bool partial);

}  // namespace sandbox
