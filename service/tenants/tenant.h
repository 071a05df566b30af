// A tenant: one dealer company's workspace. `enabled` false stops its users from signing in;
// `maintenance` keeps everyone out for a while. The permission set is what the operator grants
// the tenant: its administrator holds exactly this set and its roles never exceed it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::tenants {

enum class Mode { Normal, Maintenance };

std::string_view modeName(Mode mode);  // "normal", "maintenance"

struct Company {
  std::string name;
  std::string shortName;
  std::string logo;
  std::string contact;
  std::string phone;
  std::string address;
  std::string intro;
};

struct Tenant {
  std::string id;
  std::string code;  // from a service-wide sequence, fixed once given
  std::string name;
  bool enabled = true;
  Mode mode = Mode::Normal;
  // Absent: not restricted (every tenant key); empty: not configured yet (nothing).
  std::optional<std::vector<std::string>> permissions;
  bool deleted = false;
  Company company;
};

}  // namespace lx::tenants
