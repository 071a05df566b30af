// The public platform profile: the operator's name and contacts shown on the sign-in screens,
// and whether self-registration is open. One record for the whole service.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lx::profile {

struct PlatformProfile {
  std::string name = "砺星号商工作台";
  std::string phone;
  std::string wechat;
  std::string email;
  std::string hours;  // service hours
  std::string icp;    // site registration number
  bool registrationOpen = false;
};

nlohmann::json toJson(const PlatformProfile& profile);

}  // namespace lx::profile
