#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sandbox::pages {

// The seller-, buyer- and phone-facing HTML pages. Products passed in are in the dialect's own
// answer shape; `platform` is pangxie or panzhi.

std::string escape(const std::string& text);
std::string platformName(const std::string& platform);
std::string yuan(int64_t cents);

std::string market(const std::string& platform, const std::vector<nlohmann::json>& products);
std::string login(const std::string& platform, const std::string& error);
// After a successful sign-in: the ready-to-copy cURL command of a signed-in request.
std::string signedIn(const std::string& platform, const std::string& nickname,
                     const std::string& curl);
std::string product(const std::string& platform, const nlohmann::json& product);
std::string sellerDetails(const nlohmann::json& product, const nlohmann::json& seller);
std::string scan(const std::string& platform, const std::string& token, const std::string& status,
                 const std::string& message, bool canConfirm, bool failed);
std::string buy(const std::string& platform, const nlohmann::json& product,
                const std::string& message);
std::string notFound(const std::string& platform, const std::string& message);

}  // namespace sandbox::pages
