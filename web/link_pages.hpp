#pragma once
// The short pages a browser gets instead of the page when its link no longer
// opens it: a token of an earlier run, an address without the token (a
// reload after the page dropped it from the address bar), a one-time link
// used before or too late. Scripts and API clients keep their JSON replies.
#include <string_view>

#include "web/http_message.hpp"

namespace zeran {

// Whether the request is a browser loading a page (rather than a script's
// call): "Sec-Fetch-Mode: navigate", or an Accept that names text/html.
bool isNavigation(const HttpRequest& request);

// A self-contained page in the look of the main page (no script, no request
// of its own) with the given status, heading and explanation.
HttpReply linkPage(unsigned status, std::string_view heading, std::string_view explanation);

// The page for a guarded address opened with no token: a reload, or a tab
// the browser discarded and loads again.
HttpReply pageCannotBeReloaded();

// The page for a guarded address opened with a token of another run.
HttpReply linkExpiredPage();

}  // namespace zeran
