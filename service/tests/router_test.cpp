/*
 * Exercises route registration and Router::match. A hit must give the route and its captured
 * parameters; a miss gives a null route and the methods that the path does have. Patterns that are
 * malformed or ambiguous must throw while they are being registered. The handlers are not run
 * here, so the tests compare patterns, not replies.
 */
#include <gtest/gtest.h>

#include "http/router.h"

namespace lx::http {
namespace {

Handler answering(std::string name) {
  return [name](Request&) { return Reply::json({{"route", name}}); };
}

TEST(RouterTest, MatchesPatternsAndCapturesParameters) {
  Router router;
  router.get("/api/v1/games/{gameId}/servers/{serverId}", answering("server"));
  router.get("/api/v1/games/{gameId}", answering("game"));
  router.get("/api/v1/games/export", answering("export"));
  router.del("/api/v1/games/{gameId}", answering("delete"));

  auto server = router.match(Method::Get, "/api/v1/games/g1/servers/s2");
  ASSERT_NE(server.route, nullptr);
  EXPECT_EQ(server.route->pattern, "/api/v1/games/{gameId}/servers/{serverId}");
  EXPECT_EQ(server.params, (PathParams{{"gameId", "g1"}, {"serverId", "s2"}}));

  // A literal segment wins over a parameter, whatever the order of registration.
  auto literal = router.match(Method::Get, "/api/v1/games/export");
  ASSERT_NE(literal.route, nullptr);
  EXPECT_EQ(literal.route->pattern, "/api/v1/games/export");

  // A trailing slash counts: "/api/v1/games/" does not match with an empty gameId, and
  // "/api/v1/games/g1/" differs from "/api/v1/games/g1".
  for (const char* path : {"/api/v1/games", "/api/v1/games/", "/api/v1/games/g1/", "/api/v2/x"}) {
    auto none = router.match(Method::Get, path);
    EXPECT_EQ(none.route, nullptr) << path;
    EXPECT_TRUE(none.allowed.empty()) << path;
  }
}

TEST(RouterTest, ReportsTheMethodsAPathHas) {
  Router router;
  router.get("/api/v1/items/{id}", answering("get"));
  router.del("/api/v1/items/{id}", answering("delete"));
  auto match = router.match(Method::Post, "/api/v1/items/7");
  EXPECT_EQ(match.route, nullptr);
  // The vector comparison fixes the order as well: GET before DELETE.
  EXPECT_EQ(match.allowed, (std::vector<Method>{Method::Get, Method::Delete}));
}

TEST(RouterTest, RefusesAmbiguousOrMalformedRoutes) {
  Router router;
  router.get("/api/v1/items/{id}", answering("a"));
  // Only the parameter name differs, so both patterns would fit the same paths.
  EXPECT_THROW(router.get("/api/v1/items/{other}", answering("b")), std::logic_error);
  EXPECT_THROW(router.get("/api/v1//items", answering("c")), std::logic_error);
  EXPECT_THROW(router.get("/api/v1/it{em", answering("d")), std::logic_error);
  EXPECT_THROW(router.get("/outside", answering("e")), std::logic_error);
}

}  // namespace
}  // namespace lx::http
