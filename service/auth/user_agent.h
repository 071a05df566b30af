// What the sign-in devices list shows of a browser's User-Agent: the browser with its major
// version and the operating system. Unknown parts are left empty.
#pragma once

#include <string>
#include <string_view>

namespace lx::auth {

struct UserAgentSummary {
  std::string browser;  // "Chrome 120", "Firefox 128", "Edge 120", "Safari 17", …
  std::string os;       // "Windows", "macOS", "Linux", "Android", "iOS", "ChromeOS"
};

UserAgentSummary summarizeUserAgent(std::string_view userAgent);

}  // namespace lx::auth
