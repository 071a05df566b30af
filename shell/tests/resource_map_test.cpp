/*
 * Checks the embedded fixture tree against its source files on disk, the way a request path is
 * resolved to an entry, and the choice of content type by extension. The FixtureMap tests each get
 * a new map over the same embedded tree, and read_fixture supplies the bytes that decoded entries
 * are compared with. Adding or removing a fixture file means updating the expected list and count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "content_type.h"
#include "embedded_resource.h"
#include "resource_map.h"

LX_DECLARE_EMBEDDED_TREE(fixture_resources)

namespace {

std::string read_fixture(const std::string& key) {
  // Keys start with a slash, so directory and key join without a separator. A file that cannot be
  // opened reads as an empty string and shows up as a content mismatch.
  std::ifstream in(std::string(LX_FIXTURE_DIR) + key, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FixtureMap : public ::testing::Test {
 protected:
  lx::ResourceMap map{lx::embedded::fixture_resources()};
};

TEST_F(FixtureMap, HoldsEveryFileOfTheTreeUnderItsAbsolutePath) {
  // The count catches unexpected entries, the loop below catches missing ones.
  EXPECT_EQ(map.size(), 7u);
  for (const char* key : {"/index.html", "/about.html", "/docs.html", "/docs/index.html",
                          "/guide/index.html", "/assets/app-1a2b3c.js", "/assets/data.json"}) {
    EXPECT_NE(map.find(key), nullptr) << key;
  }
  EXPECT_EQ(map.find("index.html"), nullptr) << "keys start with a slash";
}

TEST_F(FixtureMap, EntriesDecodeToTheOriginalFiles) {
  for (const auto& entry : lx::embedded::fixture_resources()) {
    const auto bytes = lx::decode_resource(entry);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), read_fixture(entry.path)) << entry.path;
    // The type stored when the tree was embedded must agree with what the lookup function gives at
    // run time.
    EXPECT_EQ(std::string_view(entry.content_type), lx::content_type_for_path(entry.path));
  }
}

TEST_F(FixtureMap, ResolvesInFallbackOrder) {
  struct Case {
    const char* request;
    const char* served;
  };
  // The order shows only where several candidates exist: "/docs" could be served by "/docs.html"
  // or "/docs/index.html", and the fixture holds both so that a swapped order fails.
  const Case cases[] = {
      {"/assets/app-1a2b3c.js", "/assets/app-1a2b3c.js"},  // exact key
      {"/about", "/about.html"},                           // path + ".html"
      {"/docs", "/docs.html"},                             // ".html" before "/index.html"
      {"/docs/", "/docs/index.html"},                      // trailing slash
      {"/guide", "/guide/index.html"},                     // path + "/index.html"
      {"/accounts", "/index.html"},                        // interface route
      {"/accounts/42/edit", "/index.html"},                // deep route
      {"/assets/missing.js", "/index.html"},               // unknown file
      {"/", "/index.html"},
      {"", "/index.html"},
  };
  for (const auto& [request, served] : cases) {
    const auto* entry = map.resolve(request);
    // Stops the test here, because the next line reads through the pointer.
    ASSERT_NE(entry, nullptr) << request;
    EXPECT_STREQ(entry->path, served) << request;
  }
}

TEST(ResourceMap, ResolvesToNothingWithoutIndex) {
  // The entry carries no data, which is enough because the test only looks at whether a path
  // resolves.
  static const lx::EmbeddedResource only_script[] = {
      {"/app.js", "text/javascript; charset=utf-8", nullptr, 0, 0}};
  const lx::ResourceMap map{only_script};
  EXPECT_NE(map.resolve("/app.js"), nullptr);
  // The last fallback is "/index.html"; without it an unknown route has nothing to serve.
  // build_config refuses an embedded interface lacking that page for its own map.
  EXPECT_EQ(map.resolve("/accounts"), nullptr);
}

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The less obvious rows: "/a.PNG" shows that case is ignored, "/a.js.map" that the last
  // extension decides, and "/dir.d/file" that a dot in a directory name is no extension. Paths
  // without an extension get the generic binary type.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a.js", "text/javascript; charset=utf-8"},
      {"/assets/a.mjs", "text/javascript; charset=utf-8"},
      {"/assets/a.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/a.PNG", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.webp", "image/webp"},
      {"/favicon.ico", "image/x-icon"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/m.json", "application/json"},
      {"/r.txt", "text/plain; charset=utf-8"},
      {"/a.js.map", "application/json"},
      {"/x.wasm", "application/wasm"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    EXPECT_EQ(lx::content_type_for_path(path), type) << path;
  }
}

}  // namespace
