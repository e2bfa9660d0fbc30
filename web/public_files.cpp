#include "web/public_files.hpp"

#include <array>
#include <string>
#include <utility>

#include "engine/embedded_files.hpp"
#include "web/access_token.hpp"
#include "web/reply_headers.hpp"

namespace zeran {
namespace {

constexpr std::string_view kScript = "text/javascript; charset=utf-8";
constexpr std::string_view kFont = "font/woff2";

constexpr std::array kPublicFiles = {
    PublicFile{"qrcode.js", kScript},
    PublicFile{"noble-hashes/hkdf.js", kScript},
    PublicFile{"noble-hashes/hmac.js", kScript},
    PublicFile{"noble-hashes/sha2.js", kScript},
    PublicFile{"noble-hashes/_md.js", kScript},
    PublicFile{"noble-hashes/_u64.js", kScript},
    PublicFile{"noble-hashes/utils.js", kScript},
    PublicFile{"noble-ciphers/aes.js", kScript},
    PublicFile{"noble-ciphers/_polyval.js", kScript},
    PublicFile{"noble-ciphers/utils.js", kScript},
    PublicFile{"fonts/ibm-plex-mono-latin-400-normal.woff2", kFont},
    PublicFile{"fonts/ibm-plex-mono-latin-600-normal.woff2", kFont},
    PublicFile{"fonts/ibm-plex-mono-latin-700-normal.woff2", kFont},
    PublicFile{"fonts/syne-latin-600-normal.woff2", kFont},
    PublicFile{"fonts/syne-latin-700-normal.woff2", kFont},
    PublicFile{"fonts/syne-latin-800-normal.woff2", kFont},
};

}  // namespace

std::span<const PublicFile> publicFiles() { return kPublicFiles; }

HttpReply servePublicFile(const PublicFile& file, const HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    return methodNotAllowed("GET, HEAD");
  }
  const auto bytes = programFiles().read(file.name);
  if (!bytes) return plainTextError(500, "Failed to load file");
  HttpReply reply;
  // no-store here too: a cached font would tell anyone who looks through the
  // browser's cache that this program was used.
  addCommonHeaders(reply);
  reply.set("Content-Type", file.contentType);
  reply.body.append(std::string_view(bytes->data(), bytes->size()));
  return reply;
}

std::vector<Route> withPageRoutes(std::vector<Route> routes) {
  for (const PublicFile& file : kPublicFiles) {
    std::string path = "/";
    path.append(file.name);
    routes.push_back(
        Route{std::move(path),
              [&file](const HttpRequest& request) { return servePublicFile(file, request); }, false,
              nullptr, nullptr});
  }
  return routes;
}

}  // namespace zeran
