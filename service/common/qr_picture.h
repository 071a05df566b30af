// QR codes as pictures the workbench can show: a text encoded with libqrencode and drawn as an
// SVG data address.
#pragma once

#include <string>
#include <string_view>

namespace lx {

// "data:image/svg+xml;base64,…" of the QR code of `text` (error correction M, a quiet zone of
// four modules); empty when the text cannot be encoded (too long).
std::string qrDataUrl(std::string_view text);

}  // namespace lx
