/*
 * Covers the steps that turn a page's save request into a file name and bytes: cleaning the name,
 * strict base64 decoding, and argument parsing, which applies both and enforces the size limit.
 * Parsing refuses by throwing std::invalid_argument, and refusal turns that into a string the
 * tables can compare.
 */
#include "save_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

TEST(SaveFileName, KeepsOnlyTheBaseNameWithoutControlCharacters) {
  // Backslashes separate directories as slashes do, and a name with nothing usable left becomes
  // the default 导出文件. Each invalid UTF-8 byte turns into one U+FFFD. The literal holding \x7f is
  // split because the following "d" would otherwise be read as part of the hex escape.
  const struct {
    std::string page;
    std::string cleaned;
  } cases[] = {
      {"报表.xlsx", "报表.xlsx"},
      {"../../etc/passwd", "passwd"},
      {"/home/someone/.bashrc", ".bashrc"},
      {"C:\\Users\\x\\账目 2024.xlsx", "账目 2024.xlsx"},
      {"a\nb\tc\x7f"
       "d\u0085e.csv",
       "abcde.csv"},
      {"  名单.csv \r\n", "名单.csv"},
      {"dir/", "导出文件"},
      {"..", "导出文件"},
      {"/tmp/\x01\x02", "导出文件"},
      {"", "导出文件"},
      {"bad\xff\xfe.txt", "bad\uFFFD\uFFFD.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(lx::clean_save_name(c.page), c.cleaned) << c.page;
}

TEST(SaveFileBase64, DecodesCanonicalBase64Only) {
  // Shared by all cases, so a successful decode must replace the old content, not append to it.
  std::string out;
  // The value starting with a zero byte needs an explicit length, or the string would end up
  // empty.
  const struct {
    std::string text;
    std::string bytes;
  } good[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"AP8A/w==", std::string("\x00\xff\x00\xff", 4)},
      {"5oql6KGo", "报表"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : good) {
    EXPECT_TRUE(lx::decode_base64_strict(c.text, out)) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
  // Missing padding, stray characters, URL-safe digits, padding in the middle or overlong,
  // whitespace and non-zero unused bits.
  for (const char* bad : {"YQ", "YWI", "Y", "YQ=", "YQ===", "Y===", "====", "YW=j",
                          "YQ==YQ==", "YW Jj", "YWJj\n", "-_-_", "YWJ*", "YR==", "YWJ="}) {
    // In "YR==" the R is 010001, and its low four bits belong to no byte; they must be zero, as in
    // "YQ==", which decodes to "a".
    EXPECT_FALSE(lx::decode_base64_strict(bad, out)) << bad;
  }
}

std::string refusal(const json& args) {
  try {
    lx::parse_save_file_args(args);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  // Makes wrongly accepted arguments show up as a text mismatch.
  return "accepted";
}

TEST(SaveFileArgs, CleansTheNameAndDecodesTheData) {
  const auto request = lx::parse_save_file_args({{"fileName", "x/../账目.csv"}, {"data", "YSxi"}});
  EXPECT_EQ(request.file_name, "账目.csv");
  EXPECT_EQ(request.bytes, "a,b");
}

TEST(SaveFileArgs, RefusesMissingOrMalformedArgumentsWithATextForTheUser) {
  // With both arguments absent, the file name is the one reported.
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {json(), "保存文件失败：缺少文件名"},
      {json::array({"a", "YQ=="}), "保存文件失败：缺少文件名"},
      {{{"data", "YQ=="}}, "保存文件失败：缺少文件名"},
      {{{"fileName", 3}, {"data", "YQ=="}}, "保存文件失败：缺少文件名"},
      {{{"fileName", "a.txt"}}, "保存文件失败：缺少文件内容"},
      {{{"fileName", "a.txt"}, {"data", nullptr}}, "保存文件失败：缺少文件内容"},
      {{{"fileName", "a.txt"}, {"data", "not base64!"}},
       "保存文件失败：文件内容不是有效的 base64 编码"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.args), c.error) << c.args;
}

TEST(SaveFileArgs, AcceptsUpTo64MiBAndRefusesOneByteMore) {
  // Every "AAAA" group is three zero bytes; the last group carries one or two more. The large
  // string is built once and its last group changed in place.
  json args{{"fileName", "big.bin"}, {"data", std::string((lx::kMaxSaveBytes - 1) / 3 * 4, 'A')}};
  // A reference into the JSON value, so the edits below change args itself without copying the
  // large string.
  auto& data = args["data"].get_ref<std::string&>();
  // 64 MiB is 67108864 bytes: the groups so far give 67108863, and "AA==" adds the last one
  // allowed.
  data += "AA==";
  EXPECT_EQ(lx::parse_save_file_args(args).bytes.size(), lx::kMaxSaveBytes);
  // These endings carry two and three bytes, one and two over the limit.
  for (const char* last : {"AAA=", "AAAA"}) {
    data.replace(data.size() - 4, 4, last);
    EXPECT_EQ(refusal(args), "保存文件失败：文件大于 64 MiB") << last;
  }
}

}  // namespace
