/*
 * Answers by exact, case-sensitive search in two fixed lists what a picture purpose allows; an
 * unknown or empty purpose gives false.
 */
#include "screenshots/purposes.h"

#include <algorithm>
#include <array>

namespace lx::screenshots {

namespace {

constexpr std::array<std::string_view, 8> kSlotPurposes = {
    "game",    "cover",    "product_detail", "wallet",
    "payment", "identity", "pay_real_name",  "internal"};
// Each of these is also a slot purpose; game, product_detail, internal and attribute are left out
// and may have several pictures.
constexpr std::array<std::string_view, 5> kOnePicture = {"cover", "wallet", "payment", "identity",
                                                         "pay_real_name"};

bool among(auto& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool isSlotPurpose(std::string_view purpose) { return among(kSlotPurposes, purpose); }

bool isUploadablePurpose(std::string_view purpose) {
  return isSlotPurpose(purpose) || purpose == "attribute";
}

bool holdsOnePicture(std::string_view purpose) { return among(kOnePicture, purpose); }

}  // namespace lx::screenshots
