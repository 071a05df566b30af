#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace sandbox {

// The platform's state in one SQLite file: every record is a JSON document keyed by platform,
// kind and id, plus named counters. Not thread-safe; the platform serialises access.
class Store {
 public:
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  [[nodiscard]] std::optional<nlohmann::json> get(std::string_view platform, std::string_view kind,
                                                  std::string_view id) const;
  void put(std::string_view platform, std::string_view kind, std::string_view id,
           const nlohmann::json& body);
  void erase(std::string_view platform, std::string_view kind, std::string_view id);
  // All records of a kind in insertion order.
  [[nodiscard]] std::vector<nlohmann::json> all(std::string_view platform,
                                                std::string_view kind) const;
  [[nodiscard]] int64_t count(std::string_view kind) const;
  // Increments a counter and returns its new value.
  int64_t next(std::string_view counter);
  [[nodiscard]] int64_t value(std::string_view counter) const;
  void setValue(std::string_view counter, int64_t value);
  void clear();

 private:
  void exec(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace sandbox
