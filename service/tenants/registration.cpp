#include "tenants/registration.h"

#include "auth/credential_rules.h"
#include "auth/passwords.h"
#include "common/text.h"
#include "http/api_error.h"

namespace lx::tenants {

namespace {

std::string textMember(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool validPhone(std::string_view phone) {
  if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') return false;
  for (char c : phone) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The first rule a field breaks, in the order of the form; empty when all hold.
std::string firstProblem(const Registration& form) {
  const auto company = characterCount(form.companyName);
  if (company == 0) return "请输入公司名称";
  if (company > 50) return "公司名称最多 50 字";
  const auto contact = characterCount(form.contactName);
  if (contact == 0) return "请输入联系人";
  if (contact > 20) return "联系人最多 20 字";
  if (!validPhone(form.phone)) return "请输入 11 位手机号";
  if (!auth::validUsername(form.username)) return "4–32 位，字母开头，可含字母、数字和 . _ -";
  const auto password = characterCount(form.password);
  if (password < 8) return "密码至少 8 位";
  if (password > 72) return "密码最多 72 位";
  // Within 72 characters but over 72 bytes (many Chinese characters): the stored hash must
  // cover every byte, so the byte limit holds here too.
  if (!auth::passwordLengthValid(form.password)) return auth::kPasswordLengthMessage;
  return {};
}

}  // namespace

Registration parseRegistration(const nlohmann::json& body) {
  if (!body.is_object()) throw http::ApiError::badRequest();
  Registration form{trimmed(textMember(body, "companyName")),
                    trimmed(textMember(body, "contactName")), trimmed(textMember(body, "phone")),
                    trimmed(textMember(body, "username")), textMember(body, "password")};
  if (const auto problem = firstProblem(form); !problem.empty()) {
    throw http::ApiError::validation(problem);
  }
  return form;
}

}  // namespace lx::tenants
