// Self-registration of a dealer company: a new tenant with the registrant as its administrator,
// open only while the platform profile says so. The fields follow the registration screen's
// rules and messages; the password must also fit the 72 bytes that every password may have.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tenants/tenant.h"

namespace lx::tenants {

struct Registration {
  std::string companyName;
  std::string contactName;
  std::string phone;
  std::string username;
  std::string password;
};

// The registration in a request body (texts trimmed, the password as sent). Throws ApiError
// 400 VALIDATION_ERROR with the message of the first field that breaks its rule.
Registration parseRegistration(const nlohmann::json& body);

}  // namespace lx::tenants
