/*
 * Turns a pasted command line into an address and headers, then picks out the headers that carry a
 * sign-in. shellWords cuts the text into words, parseCurl walks them to fill a PastedRequest, and
 * sessionHeadersFrom checks that request's origin against the platform's before taking the wanted
 * headers. originOf serves both steps, first to reject what is not an http(s) address, then to
 * compare two addresses. Nothing is kept between calls. Bad input ends in an http::ApiError,
 * except that shellWords throws std::invalid_argument for parseCurl to translate and originOf
 * returns an empty string.
 */
#include "channel_accounts/curl_import.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "http/api_error.h"
#include "platform_gateway/transport.h"

namespace lx::channel_accounts {

namespace {

// A bare line end separates words just as a space does, so it does not end the command.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The escapes of $'…'.
char ansiEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case '0':
      return '\0';
    default:
      return c;  // \\, \', \" and anything else stand for themselves
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Options whose value is the next word (or glued to a short option); their values are not
// needed except those read below.
bool takesValue(std::string_view option) {
  // An option that takes a value must be listed even if the value is ignored: without "-o" here,
  // the "out.txt" of "-o out.txt" would count as a second address and parseCurl would refuse the
  // command.
  static const std::vector<std::string_view> kWithValue = {"-H",
                                                           "--header",
                                                           "-b",
                                                           "--cookie",
                                                           "--url",
                                                           "-X",
                                                           "--request",
                                                           "-d",
                                                           "--data",
                                                           "--data-raw",
                                                           "--data-binary",
                                                           "--data-urlencode",
                                                           "--data-ascii",
                                                           "-A",
                                                           "--user-agent",
                                                           "-e",
                                                           "--referer",
                                                           "-u",
                                                           "--user",
                                                           "-o",
                                                           "--output",
                                                           "-x",
                                                           "--proxy",
                                                           "-F",
                                                           "--form",
                                                           "--connect-timeout",
                                                           "-m",
                                                           "--max-time",
                                                           "-c",
                                                           "--cookie-jar",
                                                           "--resolve",
                                                           "-w",
                                                           "--write-out",
                                                           "-T",
                                                           "--upload-file",
                                                           "--cacert",
                                                           "--cert",
                                                           "--key"};
  return std::find(kWithValue.begin(), kWithValue.end(), option) != kWithValue.end();
}

// Callers rely on this not returning; parseCurl, for one, goes on to use words.front() and *value
// without testing again.
[[noreturn]] void refuse(const std::string& message) { throw http::ApiError::validation(message); }

}  // namespace

std::vector<std::string> shellWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that '' still yields an empty word. Quotes do not end a word,
  // only a blank outside them does: a'b'"c" gives abc.
  bool inWord = false;
  std::size_t i = 0;
  const auto n = text.size();
  while (i < n) {
    const char c = text[i];
    if (isBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      // The string may just have been moved from, which leaves its content unspecified, so it is
      // cleared before reuse.
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (i + 1 < n && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
        // A continued line: the backslash and the line end vanish.
        i += (text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n') ? 3 : 2;
        // Between arguments the backslash follows a blank and no word has begun. Leaving inWord
        // set would push an empty word once the next line starts with spaces, and parseCurl would
        // take that for an address.
        if (word.empty()) inWord = false;
        continue;
      }
      // The escaped character is taken literally, even a blank or a quote. A lone backslash at the
      // very end adds nothing, and i moves past n, which ends the loop.
      if (i + 1 < n) word += text[i + 1];
      i += 2;
    } else if (c == '\'') {
      // Nothing is escaped inside single quotes, so the next quote closes them. An apostrophe is
      // written by leaving the quotes: 'it'\''s' gives it's.
      const auto close = text.find('\'', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed quote");
      word.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '$' && i + 1 < n && text[i + 1] == '\'') {
      i += 2;
      bool closed = false;
      while (i < n) {
        // The backslash is tested before the quote, so \' adds an apostrophe instead of closing
        // the string.
        if (text[i] == '\\' && i + 1 < n) {
          word += ansiEscape(text[i + 1]);
          i += 2;
        } else if (text[i] == '\'') {
          closed = true;
          ++i;
          break;
        } else {
          word += text[i++];
        }
      }
      if (!closed) throw std::invalid_argument("unclosed quote");
    } else if (c == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        const char d = text[i];
        // Only these characters lose their backslash. Before others it stays, so "a\d" keeps all
        // three characters between the quotes.
        if (d == '\\' && i + 1 < n &&
            (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '$' ||
             text[i + 1] == '`' || text[i + 1] == '\n')) {
          if (text[i + 1] != '\n') word += text[i + 1];
          i += 2;
        } else if (d == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += d;
          ++i;
        }
      }
      if (!closed) throw std::invalid_argument("unclosed quote");
    } else {
      word += c;
      ++i;
    }
  }
  // The last word usually has no blank after it, so the loop has not stored it yet.
  if (inWord) words.push_back(std::move(word));
  return words;
}

PastedRequest parseCurl(std::string_view text) {
  // The limit counts bytes, not characters; a text of exactly kMaxCurlCharacters bytes still
  // passes.
  if (text.size() > kMaxCurlCharacters) refuse("登录态 cURL 内容过长");
  std::vector<std::string> words;
  try {
    words = shellWords(text);
  } catch (const std::invalid_argument&) {
    refuse("登录态 cURL 的引号没有成对，请重新复制");
  }
  if (words.empty() || (words.front() != "curl" && words.front() != "curl.exe")) {
    refuse("请粘贴以 curl 开头的登录态 cURL");
  }
  PastedRequest request;
  std::vector<std::string> addresses;
  // Word 0 is the command name. An option's value is either cut from its own word or taken from
  // the next one, which moves i past it so that it is not read as an option or address.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto& word = words[i];
    std::string option = word;
    std::optional<std::string> value;
    if (word.starts_with("--") && word.find('=') != std::string::npos) {
      option = word.substr(0, word.find('='));
      // The size test leaves a bare "-H" to take the next word, while "-XPOST" splits into "-X"
      // and "POST". A glued form whose first two characters are not a listed option stays whole
      // and is skipped as a flag.
      value = word.substr(word.find('=') + 1);
    } else if (word.size() > 2 && word[0] == '-' && word[1] != '-' &&
               takesValue(word.substr(0, 2))) {
      option = word.substr(0, 2);
      value = word.substr(2);
    }
    if (!option.starts_with("-")) {
      addresses.push_back(word);
      continue;
    }
    if (!takesValue(option)) continue;  // a flag: --compressed, -k, -L…
    if (!value) {
      if (i + 1 >= words.size()) refuse("登录态 cURL 不完整，请重新复制");
      value = words[++i];
    }
    if (option == "-H" || option == "--header") {
      const auto colon = value->find(':');
      // Skips entries without a colon and names that begin with one, such as the HTTP/2
      // pseudo-header ":authority".
      if (colon == std::string::npos || colon == 0) continue;
      auto name = value->substr(0, colon);
      auto content = value->substr(colon + 1);
      const auto first = content.find_first_not_of(" \t");
      // A value of blanks only becomes empty; calling substr with npos would throw
      // std::out_of_range.
      content = first == std::string::npos ? std::string() : content.substr(first);
      request.headers.emplace_back(std::move(name), std::move(content));
    } else if (option == "-b" || option == "--cookie") {
      // A value without "=" names a cookie file: nothing of the request.
      if (value->find('=') != std::string::npos) request.headers.emplace_back("Cookie", *value);
    } else if (option == "--url") {
      addresses.push_back(*value);
    }
  }
  // The size is tested first, so front() is not called on an empty list. An address given bare and
  // another through --url add up to two and are refused.
  if (addresses.size() != 1 || originOf(addresses.front()).empty()) {
    refuse("登录态 cURL 须含一个 http 或 https 地址");
  }
  request.url = addresses.front();
  return request;
}

std::string originOf(std::string_view url) {
  std::string scheme;
  // The scheme must be in lower case here; only the host is lowered later.
  if (url.starts_with("http://")) {
    scheme = "http";
  } else if (url.starts_with("https://")) {
    scheme = "https";
  } else {
    return {};
  }
  auto rest = url.substr(scheme.size() + 3);
  // Without a path, query or fragment, end is npos and substr takes the whole rest.
  const auto end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  std::string host(authority);
  // Naming the default port makes an https address with ":443" and one without a port compare
  // equal.
  std::string port = scheme == "http" ? "80" : "443";
  if (!host.starts_with("[")) {
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port.empty() || port.size() > 5 ||
          !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return {};
      }
    }
  } else if (const auto close = host.find(']'); close != std::string::npos) {
    if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
    host = host.substr(0, close + 1);
  }
  // An authority such as ":80" has a port but no host.
  if (host.empty()) return {};
  return scheme + "://" + lower(host) + ":" + port;
}

std::vector<std::pair<std::string, std::string>> sessionHeadersFrom(
    const PastedRequest& request, std::string_view baseUrl,
    const std::vector<std::string_view>& wanted, std::string_view platformName) {
  // Scheme, host and port must all match; path and query play no part. A request from parseCurl
  // has a non-empty origin, so a baseUrl that is not an http(s) address cannot match it.
  if (originOf(request.url) != originOf(baseUrl)) {
    refuse("登录态 cURL 不是" + std::string(platformName) + "的请求，请在" +
           std::string(platformName) + "网页复制");
  }
  std::vector<std::pair<std::string, std::string>> headers;
  // The result follows the order and spelling of `wanted`, not those of the pasted text. A wanted
  // header that is absent or empty is left out, and one found is enough to succeed.
  for (const auto& name : wanted) {
    std::string joined;
    for (const auto& [headerName, value] : request.headers) {
      if (!platform_gateway::sameHeaderName(headerName, name) || value.empty()) continue;
      // Several cookie options add up to one Cookie header.
      joined += joined.empty() ? value : "; " + value;
    }
    if (!joined.empty()) headers.emplace_back(std::string(name), std::move(joined));
  }
  if (headers.empty()) refuse("登录态 cURL 里没有登录信息，请复制已登录的请求");
  return headers;
}

}  // namespace lx::channel_accounts
