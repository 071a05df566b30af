// When the store stays locked by other writers beyond its own wait (SQLite's busy timeout), the
// request is not a server error: it is answered 503 STORE_BUSY with Retry-After, so that the
// caller may send it again (nothing of it was stored: its transaction was rolled back).
#pragma once

#include "http/router.h"

namespace lx {

void answerBusyStore(http::Router& router);

}  // namespace lx
