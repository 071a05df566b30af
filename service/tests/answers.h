// Expectations shared by the HTTP tests: an answer's JSON body with its status checked, and a
// browser signed in as a given user.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

#include "tests/browser.h"

namespace lx::testing {

// The JSON body of an answer that must have `status` (a test failure otherwise).
inline nlohmann::json answerBody(const httplib::Result& result, int status = 200) {
  EXPECT_TRUE(result);
  if (!result) return nlohmann::json();
  EXPECT_EQ(result->status, status) << result->body;
  return nlohmann::json::parse(result->body, nullptr, false);
}

// A browser signed in as `username` (a test failure when the sign-in is refused).
inline Browser signedInBrowser(int port, const std::string& username, const std::string& password) {
  Browser browser(port);
  const auto result = browser.login(username, password);
  EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
  return browser;
}

}  // namespace lx::testing
