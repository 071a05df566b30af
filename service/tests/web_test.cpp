// The web edition: which file answers a path, refusing to leave the web directory, and the
// headers it is served with.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "http/server.h"
#include "tests/test_support.h"
#include "web/compression.h"
#include "web/static_site.h"

namespace lx::web {
namespace {

namespace fs = std::filesystem;

// Lays out a small site in a scratch directory for the tests below. The web root is the `dist`
// subdirectory, so `secret.txt` lies beside it: inside the scratch directory, yet outside what may
// be served.
class StaticSiteTest : public ::testing::Test {
 protected:
  StaticSiteTest() {
    root_ = dir_.path() / "dist";
    dir_.write("dist/index.html", "<!doctype html><title>index</title>");
    dir_.write("dist/about.html", "about");
    dir_.write("dist/page", "page itself");
    // Both `page` and `page.html` exist, so the answer for `/page` shows which candidate is tried
    // first.
    dir_.write("dist/page.html", "page as html");
    dir_.write("dist/docs/index.html", "docs");
    dir_.write("dist/assets/index-Co4LSfq5.js", std::string(4000, 'a'));
    dir_.write("secret.txt", "outside the web directory");
    // The link can be made only once `root_` exists, which the first write under `dist/` sees to.
    fs::create_symlink(dir_.path() / "secret.txt", root_ / "leak.txt");
  }

  // `canonical` resolves links in the scratch path itself, so the comparison holds even where the
  // temp directory is a link. It throws when the file is missing, so a mistyped expectation fails
  // loudly.
  fs::path file(const std::string& relative) { return fs::canonical(root_ / relative); }

  testing::TempDir dir_;
  fs::path root_;
};

TEST_F(StaticSiteTest, ResolvesByTheFallbackOrder) {
  const StaticSite site(root_);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/assets/index-Co4LSfq5.js", "assets/index-Co4LSfq5.js"},
      {"/page", "page"},  // the path itself before path + ".html"
      {"/about", "about.html"},
      {"/docs", "docs/index.html"},
      {"/docs/", "docs/index.html"},
      {"/accounts/42", "index.html"},
      {"/", "index.html"},
      {"/assets/missing.js", "index.html"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(site.resolve(path), file(expected)) << path;
  }
}

TEST_F(StaticSiteTest, NeverLeavesTheWebDirectory) {
  const StaticSite site(root_);
  // The explicit length 13 keeps the NUL: 11 characters of `/index.html`, the NUL and `x`. Without
  // it the string would end at the NUL and name a valid page.
  const std::vector<std::string> unsafe = {"/../secret.txt", "/assets/../../secret.txt", "/..",
                                           std::string("/index.html\0x", 13), "/..\\secret.txt"};
  for (const auto& path : unsafe) {
    // `nullopt` is a refusal, unlike an unknown path, which gets `index.html`.
    EXPECT_EQ(site.resolve(path), std::nullopt) << path;
  }
  // A link that points outside is not followed: the path falls back to the interface.
  EXPECT_EQ(site.resolve("/leak.txt"), file("index.html"));
}

TEST(CompressionTest, PicksTheEncodingTheClientAccepts) {
  EXPECT_EQ(preferredEncoding("gzip, deflate, br"), Encoding::Brotli);
  EXPECT_EQ(preferredEncoding("gzip"), Encoding::Gzip);
  // `q=0` means the client refuses that encoding, so Brotli loses here although it wins in the
  // first case, where it is listed last.
  EXPECT_EQ(preferredEncoding("br;q=0, gzip;q=0.5"), Encoding::Gzip);
  EXPECT_EQ(preferredEncoding("identity"), Encoding::Identity);
  EXPECT_EQ(preferredEncoding(""), Encoding::Identity);
}

class WebServingTest : public StaticSiteTest {
 protected:
  struct Running {
    Running(const fs::path& webRoot, Log& log) : site(webRoot) {
      router.get("/api/v1/ping", [](http::Request&) { return http::Reply::json({{"ok", true}}); });
      registerWebRoutes(router, site);
      server = std::make_unique<http::HttpServer>(router, log, http::ServerOptions{});
      // Port 0 lets the system pick a free port. The bind comes before the serving thread starts,
      // and clients connect to the port it returns.
      port = server->bind("127.0.0.1", 0);
      serving = std::make_unique<testing::Serving<http::HttpServer>>(*server);
    }
    StaticSite site;
    http::Router router;
    std::unique_ptr<http::HttpServer> server;
    int port = 0;
    // Declared last so that it is destroyed first: its destructor stops the server and joins the
    // thread while `server` still exists.
    std::unique_ptr<testing::Serving<http::HttpServer>> serving;
  };
  // Belongs to the fixture, so it outlives the `Running` that each test makes as a local.
  testing::CapturedLog log_;
};

TEST_F(WebServingTest, ServesFilesWithTypeAndCachingRules) {
  Running running(root_, log_.log());
  httplib::Client client("127.0.0.1", running.port);

  auto asset = client.Get("/assets/index-Co4LSfq5.js");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->status, 200);
  EXPECT_EQ(asset->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  // 31536000 seconds is 365 days.
  EXPECT_EQ(asset->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(asset->body, std::string(4000, 'a'));

  auto route = client.Get("/accounts/42");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->status, 200);
  EXPECT_EQ(route->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(route->get_header_value("Cache-Control"), "no-cache");
  EXPECT_NE(route->body.find("<title>index</title>"), std::string::npos);

  // An unreadable answer is never sent under the immutable rule.
  auto missingAsset = client.Get("/assets/missing.js");
  // The path looks like an asset but `index.html` answers it, so the caching rule has to follow
  // the file served; a year-long rule would pin the page under the script's address.
  ASSERT_TRUE(missingAsset);
  EXPECT_EQ(missingAsset->get_header_value("Cache-Control"), "no-cache");

  auto compressed = client.Get("/assets/index-Co4LSfq5.js", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(compressed->body, std::string(4000, 'a'));  // the client decompressed it
}

TEST_F(WebServingTest, RefusesTraversalOverHttp) {
  Running running(root_, log_.log());
  // `%2e%2e` decodes to `..`, giving `/assets/../../secret.txt`. It is sent raw so that no client
  // library can rewrite the path first.
  const std::string reply = testing::rawExchange(
      running.port, "GET /assets/%2e%2e/%2e%2e/secret.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(reply.find("HTTP/1.1 404"), std::string::npos) << reply;
  // Looks for the content of `secret.txt`, so a leak would show whatever the status line says.
  EXPECT_EQ(reply.find("outside the web directory"), std::string::npos) << reply;
}

TEST_F(WebServingTest, MissingWebDirectoryLeavesTheApiWorking) {
  // `not-built` is never created, so the server starts without a web root.
  Running running(dir_.path() / "not-built", log_.log());
  httplib::Client client("127.0.0.1", running.port);

  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 503);
  EXPECT_EQ(nlohmann::json::parse(page->body).value("code", ""), "WEB_UNAVAILABLE");

  auto api = client.Get("/api/v1/ping");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->status, 200);
}

}  // namespace
}  // namespace lx::web
