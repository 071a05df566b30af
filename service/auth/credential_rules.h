// The rules for sign-in names shared by registration, the first-credentials change and the
// screens that create users.
#pragma once

#include <string_view>

namespace lx::auth {

// A letter, then 3 to 31 letters, digits, `_`, `.` or `-` (ASCII; case is kept and matters).
bool validUsername(std::string_view username);

}  // namespace lx::auth
