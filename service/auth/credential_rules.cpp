/*
 * Checks a sign-in name by its length in bytes, then byte by byte against ASCII ranges.
 */
#include "auth/credential_rules.h"

#include <algorithm>

namespace lx::auth {

namespace {

// Ranges instead of isalpha keep the locale out and refuse the bytes of non-ASCII letters.
bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool validUsername(std::string_view username) {
  // The size tests come first, so front() is not reached for an empty name.
  if (username.size() < 4 || username.size() > 32 || !asciiLetter(username.front())) return false;
  return std::all_of(username.begin() + 1, username.end(), [](char c) {
    return asciiLetter(c) || asciiDigit(c) || c == '_' || c == '.' || c == '-';
  });
}

}  // namespace lx::auth
