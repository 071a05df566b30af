/*
 * Works out which host names or addresses to offer a phone on the local network. lanHosts tries
 * three sources in turn and stops at the first that applies; hostOf reduces configured entries and
 * the Host header to bare lower-case hosts, so that comparing them is reliable.
 */
#include "screenshots/lan_hosts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace lx::screenshots {

namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The machine's IPv4 addresses on interfaces that are up, loopback excepted.
std::vector<std::string> interfaceAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  // Frees the list on every way out, including the early ones.
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owned(list, freeifaddrs);
  std::vector<std::string> addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may have no address, and the cast below is valid only for AF_INET.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
    const std::string host(text);
    if (isLoopbackHost(host)) continue;
    if (std::find(addresses.begin(), addresses.end(), host) == addresses.end()) {
      addresses.push_back(host);
    }
  }
  return addresses;
}

}  // namespace

std::string hostOf(std::string_view hostOrOrigin) {
  std::string_view rest = hostOrOrigin;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Brackets are handled before the port, since an IPv6 address contains colons itself.
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    return lowerCase(close == std::string_view::npos ? rest : rest.substr(0, close + 1));
  }
  return lowerCase(rest.substr(0, rest.find(':')));
}

bool isLoopbackHost(std::string_view host) {
  const auto lower = lowerCase(host);
  // An empty host counts as loopback, so a blank Host header falls through to the interfaces.
  return lower.empty() || lower == "localhost" || lower.ends_with(".localhost") ||
         lower.starts_with("127.") || lower == "[::1]" || lower == "::1" || lower == "0.0.0.0";
}

std::vector<std::string> lanHosts(const std::vector<std::string>& configured,
                                  const std::optional<std::string>& hostHeader) {
  // A configured list decides alone, and its loopback entries are kept.
  if (!configured.empty()) {
    std::vector<std::string> hosts;
    for (const auto& entry : configured) {
      auto host = hostOf(entry);
      if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
        hosts.push_back(std::move(host));
      }
    }
    return hosts;
  }
  if (hostHeader) {
    auto host = hostOf(*hostHeader);
    if (!isLoopbackHost(host)) return {std::move(host)};
  }
  return interfaceAddresses();
}

}  // namespace lx::screenshots
