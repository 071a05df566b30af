// The pictures of a game account: /game-accounts/{id}/screenshots (content, upload, delete,
// order) and the phone uploads (/phone-uploads, /public/phone-uploads/{token}) with their sweep.
#pragma once

#include "app/services.h"
#include "http/router.h"
#include "jobs/job_host.h"

namespace lx::screenshots {

void registerScreenshotRoutes(http::Router& router, Services& services);
void registerPhoneUploadRoutes(http::Router& router, Services& services);
// Ends expired phone uploads with their waiting pictures even when nobody calls.
void registerPhoneUploadJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::screenshots
