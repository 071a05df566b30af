/*
 * Turns the page's JSON arguments into a file name and raw bytes, or throws with a text for the
 * user. parse_save_file_args drives the rest: it fetches both strings, cleans the name, then
 * decodes the data directly into the request. The size is tested twice, roughly before decoding to
 * spare the work and exactly afterwards. A poor name is repaired or replaced, while poor data is
 * refused.
 */
#include "save_file.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace lx {

namespace {

[[noreturn]] void refuse(std::string_view reason) {
  throw std::invalid_argument(std::string(kSaveFailurePrefix) + std::string(reason));
}

std::string valid_utf8(std::string_view text) {
  // The length is passed because a string_view need not end in a null byte; the result is a new
  // GLib string, hence the g_free.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

bool is_space(gunichar c) { return g_unichar_isspace(c) != FALSE; }

// The value of a base64 digit, or -1.
constexpr std::array<int, 256> kDigits = [] {
  std::array<int, 256> digits{};
  // Zero is a real digit value, that of 'A', so characters outside the alphabet, '=' included,
  // need a different mark.
  digits.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    digits[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  }
  return digits;
}();

}  // namespace

std::string clean_save_name(std::string_view name) {
  const auto separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  const std::string utf8 = valid_utf8(name);

  std::u32string kept;
  for (const gchar* p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_iscntrl(c) == FALSE) kept.push_back(c);
  }
  // Trimming follows the removal of control characters, so a space that stood behind a newline at
  // either end goes too.
  std::size_t begin = 0;
  std::size_t end = kept.size();
  while (begin < end && is_space(kept[begin])) ++begin;
  while (end > begin && is_space(kept[end - 1])) --end;

  std::string cleaned;
  bool only_dots = true;
  for (std::size_t i = begin; i < end; ++i) {
    std::array<gchar, 6> encoded{};
    const gint length = g_unichar_to_utf8(kept[i], encoded.data());
    cleaned.append(encoded.data(), static_cast<std::size_t>(length));
    only_dots = only_dots && kept[i] == U'.';
  }
  return cleaned.empty() || only_dots ? std::string(kFallbackSaveName) : cleaned;
}

bool decode_base64_strict(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (padding == 1 && text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // "TQ==" has one group and two padding characters, so it decodes to 1 * 3 - 2 = 1 byte.
  out.resize(text.size() / 4 * 3 - padding);
  char* next = out.data();
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // Only the last group may hold fewer than four digits; an '=' anywhere else is looked up as a
    // digit and fails.
    const std::size_t digits = i + 4 == text.size() ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < digits) {
        value = kDigits[static_cast<unsigned char>(text[i + j])];
        if (value < 0) return false;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // Bits below the last whole byte must be zero in canonical base64.
    if (digits == 2 && (group & 0xFFFFu) != 0) return false;
    // "TWE=" passes and gives "Ma"; "TWF=" leaves 0x40 in the low byte and is refused.
    if (digits == 3 && (group & 0xFFu) != 0) return false;
    *next++ = static_cast<char>(group >> 16);
    if (digits > 2) *next++ = static_cast<char>((group >> 8) & 0xFFu);
    if (digits > 3) *next++ = static_cast<char>(group & 0xFFu);
  }
  return true;
}

SaveFileRequest parse_save_file_args(const nlohmann::json& args) {
  // Returns a reference into args, so the possibly very large data string is not copied.
  const auto string_member = [&](const char* name, std::string_view missing) -> const std::string& {
    if (!args.is_object()) refuse(missing);
    const auto it = args.find(name);
    if (it == args.end() || !it->is_string()) refuse(missing);
    return it->get_ref<const std::string&>();
  };
  const std::string& name = string_member("fileName", "缺少文件名");
  const std::string& data = string_member("data", "缺少文件内容");
  // Four base64 digits per three bytes: anything longer cannot fit, whatever its padding.
  if (data.size() / 4 * 3 > kMaxSaveBytes + 2) refuse("文件大于 64 MiB");
  SaveFileRequest request{clean_save_name(name), {}};
  if (!decode_base64_strict(data, request.bytes)) refuse("文件内容不是有效的 base64 编码");
  // The rough test lets up to two extra bytes through: 67108864 bytes need 22369622 groups, which
  // count as 67108866, and so do files one or two bytes larger.
  if (request.bytes.size() > kMaxSaveBytes) refuse("文件大于 64 MiB");
  return request;
}

}  // namespace lx
