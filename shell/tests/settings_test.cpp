#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings.h"

namespace {

lx::Settings sample_defaults() {
  return lx::Settings{
      .service_origin = "http://127.0.0.1:8787",
      .update_server = "https://update.default.example",
      .release_history_page = "https://default.example/releases",
      .selection_site = "https://select.default.example",
      .agent_download_page = "https://default.example/agent",
      .platform_web_addresses = {.pangxie = "https://pangxie.default.example",
                                 .panzhi = "https://panzhi.default.example"},
  };
}

TEST(Settings, FileMembersOverrideDefaultsAndTheRestIsKept) {
  const auto merged = lx::merge_settings(sample_defaults(), R"({
    "serviceOrigin": "https://service.example:8443/",
    "selectionSite": "https://select.example//",
    "platformWebAddresses": {"panzhi": "https://www.panzhi.example/"},
    "somethingNewer": 42
  })");
  EXPECT_EQ(merged.service_origin, "https://service.example:8443");
  EXPECT_EQ(merged.selection_site, "https://select.example");  // base address, no trailing slash
  EXPECT_EQ(merged.platform_web_addresses.panzhi, "https://www.panzhi.example/");
  // Untouched members keep their defaults, nested ones included.
  EXPECT_EQ(merged.update_server, "https://update.default.example");
  EXPECT_EQ(merged.release_history_page, "https://default.example/releases");
  EXPECT_EQ(merged.agent_download_page, "https://default.example/agent");
  EXPECT_EQ(merged.platform_web_addresses.pangxie, "https://pangxie.default.example");
}

TEST(Settings, EmptyObjectKeepsEveryDefault) {
  const auto merged = lx::merge_settings(sample_defaults(), "{}");
  EXPECT_EQ(lx::settings_to_json(merged), lx::settings_to_json(sample_defaults()));
}

TEST(Settings, InvalidDocumentsNameTheirFault) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {"{\"serviceOrigin\": ", "not valid JSON"},
      {"[]", "JSON object"},
      {R"({"serviceOrigin": 8787})", "serviceOrigin must be a string"},
      {R"({"serviceOrigin": "http://127.0.0.1:8787/api/v1"})",
       "serviceOrigin must be an http(s) origin"},
      {R"({"serviceOrigin": "file:///tmp/socket"})", "serviceOrigin"},
      {R"({"updateServer": "ftp://update.example"})",
       "updateServer must be an absolute http(s) URL"},
      {R"({"agentDownloadPage": "/agent"})", "agentDownloadPage"},
      {R"({"platformWebAddresses": "https://x.example"})",
       "platformWebAddresses must be an object"},
      {R"({"platformWebAddresses": {"pangxie": null}})", "platformWebAddresses.pangxie"},
  };
  for (const auto& [json, mentions] : cases) {
    try {
      lx::merge_settings(sample_defaults(), json);
      ADD_FAILURE() << "accepted " << json;
    } catch (const lx::SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(mentions), std::string::npos)
          << json << " -> " << error.what();
    }
  }
}

TEST(Settings, LoadsFromFileWhenPresent) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("lx-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "settings.json";
  std::filesystem::remove(file);

  EXPECT_EQ(lx::settings_to_json(lx::load_settings(sample_defaults(), file)),
            lx::settings_to_json(sample_defaults()))
      << "a missing file means the defaults";

  std::ofstream(file) << R"({"serviceOrigin": "http://10.0.0.5:9000"})";
  EXPECT_EQ(lx::load_settings(sample_defaults(), file).service_origin, "http://10.0.0.5:9000");

  std::ofstream(file) << "not json";
  try {
    lx::load_settings(sample_defaults(), file);
    ADD_FAILURE() << "accepted a broken file";
  } catch (const lx::SettingsError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

TEST(Settings, PublishedMembersUseTheFileNames) {
  const auto json = lx::settings_to_json(sample_defaults());
  EXPECT_EQ(json.at("serviceOrigin"), "http://127.0.0.1:8787");
  EXPECT_EQ(json.at("platformWebAddresses").at("pangxie"), "https://pangxie.default.example");
  EXPECT_EQ(json.size(), 6u);
}

}  // namespace
