// What an account's pictures are for. Users upload the editable purposes (and attribute pictures
// through the attribute form); a one-picture purpose holds at most one picture, a new one
// replacing the old. Platform profile pictures and sale receipts come from business flows only.
#pragma once

#include <string_view>

namespace lx::screenshots {

// The purposes a phone may send to, and that users upload in the screenshot slots.
bool isSlotPurpose(std::string_view purpose);
// The slot purposes and `attribute`.
bool isUploadablePurpose(std::string_view purpose);
bool holdsOnePicture(std::string_view purpose);

}  // namespace lx::screenshots
