#pragma once
// The files the page loads besides itself: library code and fonts, compiled
// into the program and served from its own origin, so that no request of the
// page ever leaves the machine. They are public, the same for every user, and
// a script or font element sends no token, so they are served without one.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "web/http_message.hpp"
#include "web/route.hpp"

namespace zeran {

struct PublicFile {
  std::string_view name;  // embedded asset name; served at "/" + name
  std::string_view contentType;
};

// The QR-code drawer; the HKDF and AES-GCM modules the page seals its calls
// with where the browser's own crypto is unavailable (pages that are not a secure context); the six
// faces of the page's two font families, Latin subset only (every text the page shows, the word
// list included, is Latin).
std::span<const PublicFile> publicFiles();

// GET and HEAD, no token: the named file with its content type. Other
// methods get 405.
HttpReply servePublicFile(const PublicFile& file, const HttpRequest& request);

// The routes of the page besides "/": every public file, appended to
// `routes`.
std::vector<Route> withPageRoutes(std::vector<Route> routes);

}  // namespace zeran
