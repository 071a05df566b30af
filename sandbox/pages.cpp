/*
 * Builds the HTML pages as strings. Each page function assembles a body and passes it to layout,
 * which adds the head, the styles and the platform header. Products arrive in one of two shapes,
 * so small helpers choose the right key for title, reference and path by platform. Nothing here
 * keeps state or changes a product; what a page offers follows from the status and the arguments
 * it is given.
 */
#include "pages.h"

#include <cstdio>

namespace sandbox::pages {
namespace {

using nlohmann::json;

// Escapes the title itself but inserts body as ready HTML. Callers therefore pass the title raw,
// since escaping it twice would show entities to the reader, and must escape plain text before
// adding it to body.
std::string layout(const std::string& platform, const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         escape(title) + " - " + platformName(platform) +
         "</title><style>"
         "body{font-family:system-ui,-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;"
         "margin:0;background:#f5f6f8;color:#222}"
         "header{background:#1f2d3d;color:#fff;padding:12px 24px;font-size:18px}"
         "header a{color:#fff;text-decoration:none}"
         "main{max-width:760px;margin:24px auto;background:#fff;padding:24px;border-radius:8px;"
         "box-shadow:0 1px 3px rgba(0,0,0,.08)}"
         "h1{font-size:20px;margin-top:0}table{border-collapse:collapse;width:100%}"
         "td,th{border-bottom:1px solid #eee;padding:8px;text-align:left;vertical-align:top}"
         "th{width:140px;color:#666;font-weight:normal}"
         "label{display:block;margin:12px 0 4px}input{padding:8px;width:100%;box-sizing:border-box;"
         "border:1px solid #ccc;border-radius:4px}"
         "button{margin-top:16px;padding:10px 20px;border:0;border-radius:4px;background:#1677ff;"
         "color:#fff;font-size:15px;cursor:pointer}"
         "pre{background:#f0f2f5;padding:12px;white-space:pre-wrap;word-break:break-all}"
         ".error{color:#c0392b}.ok{color:#1e8e3e}.muted{color:#888}"
         "</style></head><body><header><a href=\"/" +
         platform + "/\">" + platformName(platform) + "（沙盒）</a></header><main>" + body +
         "</main></body></html>\n";
}

// A value as a reader sees it: lists joined with 、, attributes as key：value pairs.
std::string text(const json& value) {
  // Strings are taken out directly because dump would put quotes around them. Numbers and booleans
  // reach the dump at the end, so 88 becomes 88.
  if (value.is_string()) {
    return value.get<std::string>();
  }
  if (value.is_null()) {
    return "";
  }
  std::string joined;
  if (value.is_array()) {
    for (const auto& item : value) {
      joined += (joined.empty() ? "" : "、") + text(item);
    }
    return joined;
  }
  if (value.is_object()) {
    // Nested values go through text again: an object with outfits holding A and B and rank holding
    // C reads as outfits：A、B；rank：C. The result is still plain text and is escaped by the caller.
    for (const auto& item : value.items()) {
      joined += (joined.empty() ? "" : "；") + item.key() + "：" + text(item.value());
    }
    return joined;
  }
  return value.dump();
}

// One row per field, in the dialect's own field names.
std::string fieldRows(const std::string& platform, const json& product) {
  const bool px = platform == "pangxie";
  const std::vector<std::pair<std::string, std::string>> fields =
      px ? std::vector<std::pair<std::string, std::string>>{{"goodsCode", "商品编号"},
                                                            {"gameCode", "游戏"},
                                                            {"status", "状态"},
                                                            {"description", "描述"},
                                                            {"attributes", "属性"},
                                                            {"rejectReason", "驳回原因"}}
         : std::vector<std::pair<std::string, std::string>>{
               {"productNo", "商品编号"},   {"gameId", "游戏"},      {"status", "状态"},
               {"publishStep", "发布步骤"}, {"productDesc", "描述"}, {"attrs", "属性"},
               {"rejectReason", "驳回原因"}};
  std::string rows;
  for (const auto& [key, name] : fields) {
    // Missing and null fields get no row, so a product without a reject reason shows no empty line
    // for it.
    if (product.contains(key) && !product.at(key).is_null()) {
      rows += "<tr><th>" + name + "</th><td>" + escape(text(product.at(key))) + "</td></tr>";
    }
  }
  // The pangxie shape holds the price as whole cents, which yuan formats; the panzhi shape already
  // holds text in salePrice. The -1 is a filler for panzhi and is not printed.
  const auto cents = px ? product.value("price", int64_t{0}) : int64_t{-1};
  rows += "<tr><th>价格</th><td>¥" +
          escape(px ? yuan(cents) : product.value("salePrice", std::string())) + "</td></tr>";
  return rows;
}

// A missing key gives an empty string, but value throws when the key is there with another type,
// null included, so titles must be strings. The product must be a JSON object.
std::string titleOf(const std::string& platform, const json& product) {
  return product.value(platform == "pangxie" ? "title" : "productName", std::string());
}

// Returns the reference used in links and forms: the numeric goodsId as text for pangxie,
// productNo for panzhi.
std::string refOf(const std::string& platform, const json& product) {
  return platform == "pangxie" ? std::to_string(product.value("goodsId", int64_t{0}))
                               : product.value("productNo", std::string());
}

std::string productPath(const std::string& platform, const json& product) {
  return platform == "pangxie" ? "/pangxie/goods/" + refOf(platform, product)
                               : "/panzhi/product/" + refOf(platform, product);
}

}  // namespace

// Replaces the five characters that carry meaning in HTML text and quoted attributes. It goes
// through the input once, so the & of an added entity is not escaped again: a<b&c becomes
// a&lt;b&amp;c. Working by byte is fine for Chinese text, since the bytes of a multi-byte UTF-8
// character never equal an ASCII character.
std::string escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Anything other than pangxie is shown as 盼之, so callers must have checked the platform.
std::string platformName(const std::string& platform) {
  return platform == "pangxie" ? "螃蟹" : "盼之";
}

// Formats cents with integer arithmetic, which avoids rounding: 45800 gives 458.00, and 12305
// gives 123.05 because the remainder is padded to two digits.
std::string yuan(int64_t cents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buffer;
}

std::string market(const std::string& platform, const std::vector<json>& products) {
  std::string body = "<h1>在售商品</h1><p><a href=\"/" + platform + "/login\">卖家登录</a></p>";
  if (products.empty()) {
    body += "<p class=\"muted\">暂无在售商品。</p>";
  } else {
    body += "<table>";
    for (const auto& product : products) {
      body += "<tr><td><a href=\"" + productPath(platform, product) + "\">" +
              escape(titleOf(platform, product)) + "</a></td><td><a href=\"/" + platform + "/buy/" +
              escape(refOf(platform, product)) + "\">购买</a></td></tr>";
    }
    body += "</table>";
  }
  return layout(platform, "在售商品", body);
}

// The form posts back to the address it was served from; an empty error leaves out the message
// line, as on the first visit.
std::string login(const std::string& platform, const std::string& error) {
  const bool px = platform == "pangxie";
  std::string body = "<h1>卖家登录</h1>";
  if (!error.empty()) {
    body += "<p class=\"error\">" + escape(error) + "</p>";
  }
  body += "<form method=\"post\" action=\"/" + platform + "/login\"><label for=\"account\">" +
          std::string(px ? "账号" : "用户名") +
          "</label><input id=\"account\" name=\"account\" autocomplete=\"username\" required>"
          "<label for=\"password\">密码</label><input id=\"password\" name=\"password\" "
          "type=\"password\" autocomplete=\"current-password\" required>"
          "<button type=\"submit\">登录</button></form>";
  return layout(platform, "卖家登录", body);
}

std::string signedIn(const std::string& platform, const std::string& nickname,
                     const std::string& curl) {
  // The command is escaped for display, so its quotes and ampersands appear, and are copied, as
  // the original characters.
  const std::string body =
      "<h1>登录成功</h1><p class=\"ok\">欢迎，" + escape(nickname) +
      "。</p><p>复制下面的 cURL 命令，粘贴到工作台的“导入登录状态”中：</p><pre id=\"curl\">" +
      escape(curl) + "</pre><p class=\"muted\">该命令包含登录凭证，请勿转发给他人。</p>";
  return layout(platform, "登录成功", body);
}

std::string product(const std::string& platform, const json& product) {
  std::string body = "<h1>" + escape(titleOf(platform, product)) + "</h1><table>" +
                     fieldRows(platform, product) + "</table>";
  // The picture list has a different key in each shape, and a missing list yields no links.
  const auto pictures = product.value(platform == "pangxie" ? "images" : "pictures", json::array());
  for (const auto& url : pictures) {
    body += "<p><a href=\"" + escape(text(url)) + "\">" + escape(text(url)) + "</a></p>";
  }
  // The purchase link depends on the dialect's status text, the same one buy tests before it shows
  // its form.
  if (product.value("status", std::string()) == "上架中") {
    body += "<p><a href=\"/" + platform + "/buy/" + escape(refOf(platform, product)) +
            "\">去购买</a></p>";
  }
  if (platform == "panzhi") {
    body +=
        "<p><a href=\"/panzhi/account/sellerDetails?goodsNo=" + escape(refOf(platform, product)) +
        "\">卖家信息</a></p>";
  }
  return layout(platform, titleOf(platform, product), body);
}

// Uses the panzhi field names and layout directly, as product links here for panzhi alone. A
// missing field leaves its cell empty.
std::string sellerDetails(const json& product, const json& seller) {
  const std::string body =
      "<h1>卖家信息</h1><table><tr><th>卖家昵称</th><td>" +
      escape(seller.value("nickname", std::string())) + "</td></tr><tr><th>卖家编号</th><td>" +
      escape(seller.value("externalUserId", std::string())) +
      "</td></tr><tr><th>商品编号</th><td>" + escape(product.value("productNo", std::string())) +
      "</td></tr><tr><th>商品</th><td>" + escape(product.value("productName", std::string())) +
      "</td></tr><tr><th>游戏账号</th><td>" + escape(product.value("gameAccount", std::string())) +
      "</td></tr><tr><th>子账号</th><td>" + escape(product.value("subAccountId", std::string())) +
      "</td></tr><tr><th>联系电话</th><td>" + escape(product.value("contactPhone", std::string())) +
      "</td></tr><tr><th>状态</th><td>" + escape(product.value("status", std::string())) +
      "</td></tr></table>";
  return layout("panzhi", "卖家信息", body);
}

// Shows a message, the current status and a confirm button, each independent of the others. failed
// changes just the style of the message; the caller decides through canConfirm whether the form
// appears.
std::string scan(const std::string& platform, const std::string& token, const std::string& status,
                 const std::string& message, bool canConfirm, bool failed) {
  std::string body = "<h1>扫码授权</h1>";
  if (!message.empty()) {
    body +=
        "<p class=\"" + std::string(failed ? "error" : "muted") + "\">" + escape(message) + "</p>";
  }
  if (!status.empty()) {
    body += "<p>当前状态：<strong id=\"status\">" + escape(status) + "</strong></p>";
  }
  if (canConfirm) {
    body += "<form method=\"post\" action=\"/" + platform + "/scan/" + escape(token) +
            "\"><p>确认在本设备上授权" + platformName(platform) +
            "发布该商品？</p><button type=\"submit\">确认授权</button></form>";
  }
  return layout(platform, "扫码授权", body);
}

std::string buy(const std::string& platform, const json& product, const std::string& message) {
  std::string body = "<h1>购买：" + escape(titleOf(platform, product)) + "</h1><table>" +
                     fieldRows(platform, product) + "</table>";
  if (!message.empty()) {
    body += "<p class=\"ok\">" + escape(message) + "</p>";
  }
  if (product.value("status", std::string()) == "上架中") {
    body += "<form method=\"post\" action=\"/" + platform + "/buy/" +
            escape(refOf(platform, product)) +
            "\"><label for=\"buyer\">买家昵称</label><input id=\"buyer\" name=\"buyer\" "
            "value=\"演示买家\"><button type=\"submit\">立即购买</button></form>";
  } else if (message.empty()) {
    body += "<p class=\"muted\">该商品当前不可购买。</p>";
  }
  return layout(platform, "购买", body);
}

std::string notFound(const std::string& platform, const std::string& message) {
  return layout(platform, "页面不存在",
                "<h1>页面不存在</h1><p class=\"error\">" + escape(message) + "</p>");
}

}  // namespace sandbox::pages
