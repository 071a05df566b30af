// The pictures of a game account: /game-accounts/{id}/screenshots (content, upload, delete,
// order) and the phone uploads (/phone-uploads, /public/phone-uploads/{token}).
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::screenshots {

void registerScreenshotRoutes(http::Router& router, Services& services);
void registerPhoneUploadRoutes(http::Router& router, Services& services);

}  // namespace lx::screenshots
