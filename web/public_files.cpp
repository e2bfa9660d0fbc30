#include "web/public_files.hpp"

#include <string>
#include <utility>

#include "assets/embedded_assets.hpp"
#include "engine/embedded_files.hpp"
#include "web/access_token.hpp"
#include "web/reply_headers.hpp"

namespace zeran {
namespace {

constexpr std::string_view kScript = "text/javascript; charset=utf-8";
constexpr std::string_view kFont = "font/woff2";

// The type a public file is served with, read from its name; empty for the
// compiled-in files that are not public (the page, the word list).
std::string_view publicContentType(std::string_view name) {
  if (name.ends_with(".js")) return kScript;
  if (name.ends_with(".woff2")) return kFont;
  return {};
}

}  // namespace

// The files compiled in are listed once, where the build embeds them
// (assets/CMakeLists.txt); the scripts and fonts among them are public.
std::span<const PublicFile> publicFiles() {
  static const std::vector<PublicFile> files = [] {
    std::vector<PublicFile> found;
    for (const EmbeddedAsset& asset : embeddedAssets()) {
      const std::string_view type = publicContentType(asset.name);
      if (!type.empty()) found.push_back(PublicFile{asset.name, type});
    }
    return found;
  }();
  return files;
}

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
  for (const PublicFile& file : publicFiles()) {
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
