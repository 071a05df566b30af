/*
 * Lists the platforms by sort_order, with the code settling ties, and switches one on or off.
 */
#include "store/platform_store.h"

namespace lx::store {

std::vector<Platform> listPlatforms(Connection& connection) {
  auto query = connection.prepare(
      "SELECT code, name, icon_url, enabled, login_url FROM platforms ORDER BY sort_order, code");
  std::vector<Platform> platforms;
  while (query.next()) {
    const auto row = query.row();
    platforms.push_back({row.text(0), row.text(1), row.text(2), row.boolean(3), row.text(4)});
  }
  return platforms;
}

bool setPlatformEnabled(Connection& connection, std::string_view code, bool enabled) {
  // The count is of rows matched, so setting the value a platform already has still returns true.
  return connection.execute("UPDATE platforms SET enabled = ? WHERE code = ?", enabled, code) > 0;
}

}  // namespace lx::store
