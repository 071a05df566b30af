/*
 * Translates store exceptions into client answers through the router's error hook: text with null
 * characters becomes a validation error and a busy store a 503 to be retried. An empty result
 * leaves any other exception untranslated.
 */
#include "app/busy_store.h"

#include "http/api_error.h"
#include "store/database.h"

namespace lx {

void answerBusyStore(http::Router& router) {
  router.setErrorTranslator([](const std::exception& error) -> std::optional<http::Translated> {
    const auto* storeError = dynamic_cast<const store::StoreError*>(&error);
    if (storeError == nullptr) return std::nullopt;
    if (storeError->kind() == store::StoreError::Kind::Invalid) {
      return http::Translated{http::ApiError::validation("内容含有无法保存的空字符"), {}};
    }
    if (storeError->kind() != store::StoreError::Kind::Busy) return std::nullopt;
    return http::Translated{http::ApiError(503, "STORE_BUSY", "服务繁忙，请稍后重试"),
                            {{"Retry-After", "1"}}};
  });
}

}  // namespace lx
