#include "app/busy_store.h"

#include "http/api_error.h"
#include "store/database.h"

namespace lx {

void answerBusyStore(http::Router& router) {
  router.setErrorTranslator([](const std::exception& error) -> std::optional<http::Translated> {
    const auto* storeError = dynamic_cast<const store::StoreError*>(&error);
    if (storeError == nullptr || storeError->kind() != store::StoreError::Kind::Busy) {
      return std::nullopt;
    }
    return http::Translated{http::ApiError(503, "STORE_BUSY", "服务繁忙，请稍后重试"),
                            {{"Retry-After", "1"}}};
  });
}

}  // namespace lx
