/*
 * Keeps picture bytes once for each SHA-256 in `picture_contents` and lets account pictures and
 * waiting phone pictures refer to them by that hash. Adding stores the content before the row that
 * refers to it; removing deletes that row first and then drops the content if nothing else refers
 * to it. Phone uploads collect items until these are taken, or until the upload is removed or
 * purged after expiry. No method opens a transaction, so callers decide which statements commit as
 * one.
 */
#include "store/picture_store.h"

#include "store/list_sql.h"

namespace lx::store {

namespace {

// When the hash is already stored, the old row stays as it is, with its first MIME type and
// creation time.
void keepContent(Connection& connection, const PictureContent& content, std::string_view now) {
  connection.execute(
      "INSERT INTO picture_contents (sha256, mime_type, byte_count, data, created_at)"
      " VALUES (?, ?, ?, ?, ?) ON CONFLICT (sha256) DO NOTHING",
      content.sha256, content.mimeType, content.byteCount, content.data, now);
}

// Deletes the content when no account picture and no waiting phone picture refers to it.
void dropUnreferenced(Connection& connection, std::string_view sha256) {
  connection.execute(
      "DELETE FROM picture_contents WHERE sha256 = ?"
      " AND NOT EXISTS (SELECT 1 FROM account_screenshots WHERE sha256 = ?)"
      " AND NOT EXISTS (SELECT 1 FROM phone_upload_items WHERE sha256 = ?)",
      sha256, sha256, sha256);
}

// `first` is the index of the hash column: 0 where the content is selected alone, 2 in
// takeItems(), where the item's id and purpose come before it.
PictureContent contentOf(const Row& row, int first) {
  return {row.text(first), row.text(first + 1), row.integer(first + 2), row.text(first + 3)};
}

// uploadOf() reads these by position, so the two must change together.
constexpr std::string_view kUploadColumns =
    "id, tenant_id, user_id, label, purpose, received, created_at, expires_at";

PhoneUpload uploadOf(const Row& row) {
  return {row.text(0), row.text(1),    row.text(2), row.text(3),
          row.text(4), row.integer(5), row.text(6), row.text(7)};
}

}  // namespace

std::vector<AccountPicture> AccountPictureStore::list(std::string_view accountId) {
  auto query = connection_.prepare(
      "SELECT id, purpose, sha256 FROM account_screenshots WHERE tenant_id = ? AND account_id = ?"
      " ORDER BY position, id");
  query.bind(tenantId_, accountId);
  std::vector<AccountPicture> pictures;
  while (query.next()) {
    const auto row = query.row();
    pictures.push_back({row.text(0), row.text(1), row.text(2)});
  }
  return pictures;
}

std::map<std::string, std::string> AccountPictureStore::covers(
    const std::vector<std::string>& accountIds) {
  std::map<std::string, std::string> covers;
  if (accountIds.empty()) return covers;
  Conditions conditions;
  conditions.add("tenant_id = ?", {tenantId_});
  conditions.add("purpose = 'cover'");
  conditions.in("account_id", accountIds);
  auto query = selectRows(connection_, "SELECT account_id, id", "FROM account_screenshots",
                          conditions, "ORDER BY position, id");
  while (query.next()) {
    const auto row = query.row();
    // Rows come in position order and try_emplace keeps the first for each account, so covers at
    // positions 1 and 4 give the one at 1. Accounts without a cover are absent from the map.
    covers.try_emplace(row.text(0), row.text(1));
  }
  return covers;
}

std::optional<PictureContent> AccountPictureStore::content(std::string_view accountId,
                                                           std::string_view pictureId) {
  auto query = connection_.prepare(
      "SELECT c.sha256, c.mime_type, c.byte_count, c.data FROM account_screenshots s"
      " JOIN picture_contents c ON c.sha256 = s.sha256"
      " WHERE s.tenant_id = ? AND s.account_id = ? AND s.id = ?");
  if (!query.bind(tenantId_, accountId, pictureId).next()) return std::nullopt;
  return contentOf(query.row(), 0);
}

void AccountPictureStore::add(std::string_view accountId, const AccountPicture& picture,
                              const PictureContent& content, std::string_view now) {
  keepContent(connection_, content, now);
  auto last = connection_.prepare(
      "SELECT MAX(position) FROM account_screenshots WHERE tenant_id = ? AND account_id = ?");
  last.bind(tenantId_, accountId);
  std::int64_t position = 0;
  // MAX over no rows is NULL, so the first picture gets 0; after positions 0 to 2 the next gets 3.
  if (last.next() && !last.row().isNull(0)) position = last.row().integer(0) + 1;
  connection_.execute(
      "INSERT INTO account_screenshots (id, tenant_id, account_id, purpose, position, sha256,"
      " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      picture.id, tenantId_, accountId, picture.purpose, position, content.sha256, now);
}

bool AccountPictureStore::remove(std::string_view accountId, std::string_view pictureId) {
  auto query = connection_.prepare(
      "SELECT sha256 FROM account_screenshots WHERE tenant_id = ? AND account_id = ? AND id = ?");
  if (!query.bind(tenantId_, accountId, pictureId).next()) return false;
  // Read before the delete, which removes the account's link to the hash.
  const auto sha256 = query.row().text(0);
  connection_.execute(
      "DELETE FROM account_screenshots WHERE tenant_id = ? AND account_id = ? AND id = ?",
      tenantId_, accountId, pictureId);
  // Only after the delete: the row itself would otherwise count as a reference and keep the
  // content.
  dropUnreferenced(connection_, sha256);
  renumber(accountId);
  return true;
}

// Each id gets its index in `ids` as its position. An id foreign to the account matches no row but
// still uses up a number, and pictures left out keep their old position, so pass the complete
// list.
void AccountPictureStore::reorder(std::string_view accountId, const std::vector<std::string>& ids) {
  std::int64_t position = 0;
  for (const auto& id : ids) {
    connection_.execute(
        "UPDATE account_screenshots SET position = ? WHERE tenant_id = ? AND account_id = ?"
        " AND id = ?",
        position++, tenantId_, accountId, id);
  }
}

// Closes the gap left by a removal: positions 0, 2, 3 become 0, 1, 2, in the order list() gives.
void AccountPictureStore::renumber(std::string_view accountId) {
  std::vector<std::string> ids;
  for (const auto& picture : list(accountId)) ids.push_back(picture.id);
  reorder(accountId, ids);
}

// `received` starts at 0 whatever the upload holds, and the token is stored only as the hash
// given.
void PhoneUploadStore::insert(const PhoneUpload& upload, std::string_view tokenHash) {
  connection_.execute(
      "INSERT INTO phone_uploads (id, tenant_id, user_id, token_hash, label, purpose, received,"
      " created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)",
      upload.id, upload.tenantId, upload.userId, tokenHash, upload.label, upload.purpose,
      upload.createdAt, upload.expiresAt);
}

// An upload is expired from `expires_at` itself, matching the `<=` in purgeExpired(): one that
// expires at 12:00 is no longer found at 12:00. `now` must have the format of the stored times for
// the comparison to hold.
std::optional<PhoneUpload> PhoneUploadStore::find(std::string_view id, std::string_view now) {
  auto query = connection_.prepare("SELECT " + std::string(kUploadColumns) +
                                   " FROM phone_uploads WHERE id = ? AND expires_at > ?");
  if (!query.bind(id, now).next()) return std::nullopt;
  return uploadOf(query.row());
}

std::optional<PhoneUpload> PhoneUploadStore::findByToken(std::string_view tokenHash,
                                                         std::string_view now) {
  auto query = connection_.prepare("SELECT " + std::string(kUploadColumns) +
                                   " FROM phone_uploads WHERE token_hash = ? AND expires_at > ?");
  if (!query.bind(tokenHash, now).next()) return std::nullopt;
  return uploadOf(query.row());
}

void PhoneUploadStore::addItem(const PhoneUpload& upload, const PhoneUploadItem& item) {
  keepContent(connection_, item.content, upload.createdAt);
  auto last =
      connection_.prepare("SELECT MAX(position) FROM phone_upload_items WHERE upload_id = ?");
  last.bind(upload.id);
  std::int64_t position = 0;
  if (last.next() && !last.row().isNull(0)) position = last.row().integer(0) + 1;
  connection_.execute(
      "INSERT INTO phone_upload_items (id, upload_id, position, purpose, sha256)"
      " VALUES (?, ?, ?, ?, ?)",
      item.id, upload.id, position, item.purpose, item.content.sha256);
  // Counts the items ever added: takeItems() does not lower it, so after three are added and taken
  // it stays 3, while positions start at 0 again.
  connection_.execute("UPDATE phone_uploads SET received = received + 1 WHERE id = ?", upload.id);
}

// Items are read with their bytes before anything is deleted, because the clean-up may delete the
// content too. A caller that keeps a picture can store it again from the returned copy.
std::vector<PhoneUploadItem> PhoneUploadStore::takeItems(std::string_view uploadId) {
  auto query = connection_.prepare(
      "SELECT i.id, i.purpose, c.sha256, c.mime_type, c.byte_count, c.data"
      " FROM phone_upload_items i JOIN picture_contents c ON c.sha256 = i.sha256"
      " WHERE i.upload_id = ? ORDER BY i.position");
  query.bind(uploadId);
  std::vector<PhoneUploadItem> items;
  while (query.next()) {
    const auto row = query.row();
    items.push_back({row.text(0), row.text(1), contentOf(row, 2)});
  }
  connection_.execute("DELETE FROM phone_upload_items WHERE upload_id = ?", uploadId);
  for (const auto& item : items) dropUnreferenced(connection_, item.content.sha256);
  return items;
}

void PhoneUploadStore::remove(std::string_view uploadId) {
  // Called for its clean-up of items and unreferenced content; the returned pictures are
  // discarded.
  takeItems(uploadId);
  connection_.execute("DELETE FROM phone_uploads WHERE id = ?", uploadId);
}

std::size_t PhoneUploadStore::purgeExpired(std::string_view now, std::string_view windowsBefore) {
  auto query = connection_.prepare("SELECT id FROM phone_uploads WHERE expires_at <= ?");
  query.bind(now);
  std::vector<std::string> ids;
  while (query.next()) ids.push_back(query.row().text(0));
  // The ids were collected first, so the removals do not change the table while the query is still
  // reading it.
  for (const auto& id : ids) remove(id);
  connection_.execute("DELETE FROM phone_upload_hits WHERE window_start < ?", windowsBefore);
  return ids.size();
}

// Holds one row for each key, so a new window overwrites the old count: three hits in one window
// return 1, 2, 3, and the first in the next returns 1. The CASE compares with the stored window
// although the same statement replaces it, since the assignments read the row as it was before the
// update.
std::int64_t PhoneUploadStore::countHit(std::string_view key, std::string_view windowStart) {
  connection_.execute(
      "INSERT INTO phone_upload_hits (key, window_start, hits) VALUES (?, ?, 1)"
      " ON CONFLICT (key) DO UPDATE SET hits = CASE WHEN phone_upload_hits.window_start ="
      " excluded.window_start THEN phone_upload_hits.hits + 1 ELSE 1 END,"
      " window_start = excluded.window_start",
      key, windowStart);
  auto query = connection_.prepare("SELECT hits FROM phone_upload_hits WHERE key = ?");
  if (!query.bind(key).next()) return 0;
  return query.row().integer(0);
}

}  // namespace lx::store
