// Account pictures and phone uploads. A picture's bytes are kept once per content (keyed by
// their SHA-256) and referred to by account pictures and by pictures waiting in a phone upload;
// a content nothing refers to any more is deleted in the same transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

// The bytes of a picture as stored: standard base64 and the type its bytes were found to be.
struct PictureContent {
  std::string sha256;  // lower-case hex of the decoded bytes
  std::string mimeType;
  std::int64_t byteCount = 0;
  std::string data;  // base64
};

struct AccountPicture {
  std::string id;
  std::string purpose;
  std::string sha256;
};

// The pictures of the accounts of one tenant.
class AccountPictureStore {
 public:
  AccountPictureStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // The account's pictures in their order.
  std::vector<AccountPicture> list(std::string_view accountId);
  // The cover picture of each of the accounts that has one, by account id.
  std::map<std::string, std::string> covers(const std::vector<std::string>& accountIds);
  // The content of one picture of the account; nothing when the id is not one of its pictures.
  std::optional<PictureContent> content(std::string_view accountId, std::string_view pictureId);
  // Adds the picture at the end of the account's order (the content is kept when new).
  void add(std::string_view accountId, const AccountPicture& picture, const PictureContent& content,
           std::string_view now);
  // Removes one picture; false when it is not a picture of the account.
  bool remove(std::string_view accountId, std::string_view pictureId);
  // Sets the order: `ids` holds every picture of the account once.
  void reorder(std::string_view accountId, const std::vector<std::string>& ids);

 private:
  void renumber(std::string_view accountId);

  Connection& connection_;
  std::string tenantId_;
};

struct PhoneUpload {
  std::string id;
  std::string tenantId;
  std::string userId;
  std::string label;
  std::string purpose;
  std::int64_t received = 0;
  std::string createdAt;
  std::string expiresAt;
};

struct PhoneUploadItem {
  std::string id;
  std::string purpose;
  PictureContent content;
};

class PhoneUploadStore {
 public:
  explicit PhoneUploadStore(Connection& connection) : connection_(connection) {}

  void insert(const PhoneUpload& upload, std::string_view tokenHash);
  // A live upload (expiring after `now`) by its id or by the hash of its token.
  std::optional<PhoneUpload> find(std::string_view id, std::string_view now);
  std::optional<PhoneUpload> findByToken(std::string_view tokenHash, std::string_view now);
  // Keeps a picture the phone sent and counts it.
  void addItem(const PhoneUpload& upload, const PhoneUploadItem& item);
  // The pictures not yet taken, in the order they came; they are deleted as they are taken.
  std::vector<PhoneUploadItem> takeItems(std::string_view uploadId);
  // Ends an upload with its waiting pictures.
  void remove(std::string_view uploadId);
  // Ends every upload that expired at or before `now`, and forgets counting windows that
  // started before `windowsBefore`; the number of uploads ended.
  std::size_t purgeExpired(std::string_view now, std::string_view windowsBefore);
  // Counts one hit of `key` in the window starting at `windowStart`; the hits of that window.
  std::int64_t countHit(std::string_view key, std::string_view windowStart);

 private:
  Connection& connection_;
};

}  // namespace lx::store
