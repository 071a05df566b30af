#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx {

// The system URL opener accepts only http://*, https://*, mailto:*, tel:* and voradoz://*
// (scheme compared case-insensitively on the parsed URL). Everything else, file: included, and
// anything that does not parse as a URL is refused.
bool is_openable_url(std::string_view url);

// True for an absolute http or https URL with a host.
bool is_http_url(std::string_view url);

// "scheme://host[:port]" of an http(s) URL that has no path beyond "/", no query and no fragment;
// std::nullopt for anything else.
std::optional<std::string> http_origin(std::string_view url);

}  // namespace lx
