#pragma once

#include <webkit2/webkit2.h>

#include "resource_map.h"
#include "service_proxy.h"

namespace lx {

// The shell's own scheme. zo://app/<path> answers from the embedded interface, except
// zo://app/api/v1/... which goes to the service through the proxy.
inline constexpr const char* kScheme = "zo";
inline constexpr const char* kAppOrigin = "zo://app";
inline constexpr const char* kStartUri = "zo://app/index.html";

class SchemeHandler {
 public:
  SchemeHandler(const ResourceMap& resources, ServiceProxy& proxy)
      : resources_(resources), proxy_(proxy) {}

  // Registers the scheme on the context as secure and CORS-enabled.
  void install(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void handle(WebKitURISchemeRequest* request);
  void serve_resource(WebKitURISchemeRequest* request, const char* encoded_path);

  const ResourceMap& resources_;
  ServiceProxy& proxy_;
};

}  // namespace lx
