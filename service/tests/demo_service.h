// The assembled service started with the demo data, on a scratch directory, with a
// browser to talk to it.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/application.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/test_support.h"

namespace lx::testing {

class DemoService {
 public:
  explicit DemoService(const std::string& demoPassword)
      : app_(demoSettings(dir_, demoPassword), log_.log()),
        port_(app_.bind()),
        serving_(app_),
        browser_(port_) {}

  Browser& browser() { return browser_; }
  int port() const { return port_; }

  // GET of a full path that must answer 200, decoded (an empty object otherwise).
  nlohmann::json get(const std::string& path) {
    const auto result = browser_.get(path);
    EXPECT_TRUE(result && result->status == 200) << path;
    return nlohmann::json::parse(result && result->status == 200 ? result->body : "{}");
  }

 private:
  static Settings demoSettings(const TempDir& dir, const std::string& demoPassword) {
    auto settings = applicationSettings(dir);
    settings.demo = true;
    settings.demoPassword = demoPassword;
    return settings;
  }

  TempDir dir_;
  CapturedLog log_;
  Application app_;
  int port_;
  Serving<Application> serving_;
  Browser browser_;
};

}  // namespace lx::testing
