// The addresses under which a phone on the same network reaches this service, as host texts
// without scheme or port (the page adds its own): the configured ones, else the host the
// request was sent to when that is not a loopback name, else the machine's own non-loopback
// IPv4 addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::screenshots {

// The host of a Host header or an origin ("192.168.1.5:8787" → "192.168.1.5", "[fe80::1]:80"
// → "[fe80::1]", "https://shop.example.com" → "shop.example.com").
std::string hostOf(std::string_view hostOrOrigin);
bool isLoopbackHost(std::string_view host);

std::vector<std::string> lanHosts(const std::vector<std::string>& configured,
                                  const std::optional<std::string>& hostHeader);

}  // namespace lx::screenshots
