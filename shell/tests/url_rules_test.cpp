#include <gtest/gtest.h>

#include "url_rules.h"

namespace {

TEST(OpenerRule, AllowsOnlyTheFiveSchemes) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/releases", true},
      {"http://127.0.0.1:8080/x?y=1#z", true},
      {"HTTPS://Example.COM/", true},  // scheme compared case-insensitively
      {"mailto:sales@example.com", true},
      {"MailTo:sales@example.com", true},
      {"tel:+8613800000000", true},
      {"voradoz://open", true},
      {"VORADOZ://open?task=1", true},
      {"file:///etc/passwd", false},
      {"FILE:///home/user/.ssh/id_rsa", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.com/file", false},
      {"zo://app/index.html", false},
      {"smb://server/share", false},
      {"https:example.com", false},  // no "//": not http(s)://*
      {"https://", false},           // no host
      {"voradoz:open", false},
      {"httpsx://example.com", false},
      {" https://example.com", false},  // not a URL as given
      {"https://exa mple.com", false},
      {"//example.com/path", false},  // relative
      {"example.com", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(lx::is_openable_url(url), allowed) << '"' << url << '"';
  }
}

TEST(HttpOrigin, AcceptsOnlyBareOrigins) {
  EXPECT_EQ(lx::http_origin("http://127.0.0.1:8787"), "http://127.0.0.1:8787");
  EXPECT_EQ(lx::http_origin("HTTPS://Service.Example/"), "https://service.example");
  EXPECT_EQ(lx::http_origin("http://[::1]:8787"), "http://[::1]:8787");
  EXPECT_EQ(lx::http_origin("http://127.0.0.1:8787/api/v1"), std::nullopt);
  EXPECT_EQ(lx::http_origin("http://127.0.0.1:8787/?x=1"), std::nullopt);
  EXPECT_EQ(lx::http_origin("http://user:secret@127.0.0.1:8787"), std::nullopt);
  EXPECT_EQ(lx::http_origin("ftp://127.0.0.1"), std::nullopt);
  EXPECT_EQ(lx::http_origin("127.0.0.1:8787"), std::nullopt);
}

}  // namespace
