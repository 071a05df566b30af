/*
 * Turns names into short codes and keeps those codes unique. A name is walked one code point at a
 * time: ASCII is filtered directly, and everything else goes through a single ICU transliterator
 * shared by the whole process. The result may be empty, which is why freeCode takes a fallback
 * before it starts probing with the caller's `taken` test.
 */
#include "reference/codes.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace lx::reference {

namespace {

bool isUpperAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Han characters to plain Latin letters; one shared instance, used under a lock.
class Romanizer {
 public:
  Romanizer() {
    UErrorCode status = U_ZERO_ERROR;
    transliterator_.reset(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    // With a null transliterator, initial() answers 0 and codeFromName drops the character, so a
    // failed setup shortens codes instead of raising an error.
    if (U_FAILURE(status)) transliterator_.reset();
  }

  // The first ASCII letter of the romanized character, or 0.
  char initial(const icu::UnicodeString& character) {
    if (!transliterator_) return 0;
    icu::UnicodeString text(character);
    {
      std::lock_guard lock(mutex_);
      transliterator_->transliterate(text);
    }
    std::string latin;
    text.toUTF8String(latin);
    for (char c : latin) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return upper(c);
    }
    return 0;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<icu::Transliterator> transliterator_;
};

Romanizer& romanizer() {
  static Romanizer instance;
  return instance;
}

}  // namespace

bool validCode(std::string_view code, std::size_t maxLength) {
  if (code.empty() || code.size() > maxLength) return false;
  for (char c : code) {
    if (!isUpperAlnum(c)) return false;
  }
  return true;
}

std::string codeFromName(std::string_view name, std::size_t maxLength) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  std::string code;
  for (int32_t i = 0; i < text.length() && code.size() < maxLength;) {
    const UChar32 c = text.char32At(i);
    // Characters beyond the basic plane take two UTF-16 units; stepping by this width keeps the
    // index from landing inside a surrogate pair.
    const int32_t width = U16_LENGTH(c);
    if (c < 0x80) {
      const char ascii = upper(static_cast<char>(c));
      if (isUpperAlnum(ascii)) code += ascii;
    } else if (const char letter = romanizer().initial(text.tempSubString(i, width)); letter) {
      code += letter;
    }
    i += width;
  }
  return code;
}

std::string freeCode(std::string base, std::string_view fallback, std::size_t maxLength,
                     const std::function<bool(const std::string&)>& taken) {
  if (base.empty()) base = std::string(fallback);
  if (!taken(base)) return base;
  for (int suffix = 2;; ++suffix) {
    const std::string tail = std::to_string(suffix);
    // The base gives up as many characters as the number needs: with maxLength 4, "ABCD" becomes
    // "ABC2" and at suffix 10 "AB10". The min keeps the unsigned subtraction from wrapping.
    std::string candidate = base.substr(0, maxLength - std::min(maxLength, tail.size())) + tail;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace lx::reference
