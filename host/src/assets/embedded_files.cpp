/*
 * Finds a page file by request path in the compiled-in table, unpacks it, and pairs its bytes with
 * a content type taken from the path's extension.
 */
#include "assets/embedded_files.h"

#include <utility>

namespace plotmarch::assets {

std::string contentTypeFor(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot that sits only in a directory name, as in "/a.b/file", is no extension, so such a path
    // gets the generic type, as does a path with no dot.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    const std::string_view ext = path.substr(dot + 1);
    // Matching is case-sensitive: "PNG" falls through to the generic type.
    if (ext == "html") return "text/html";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "json") return "application/json";
    if (ext == "wasm") return "application/wasm";
    if (ext == "woff2") return "font/woff2";
    return "application/octet-stream";
}

std::optional<PageFile> findPageFile(std::string_view requestPath) {
    // The empty path and the root both serve the entry document; each request scans the table and
    // unpacks the file afresh.
    if (requestPath.empty() || requestPath == "/") requestPath = "/index.html";
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const EmbeddedFile& file = kEmbeddedFiles[i];
        if (requestPath != file.path) continue;
        auto bytes = unpackPageFile(file);
        if (!bytes) return std::nullopt;
        return PageFile{std::move(*bytes), contentTypeFor(file.path)};
    }
    return std::nullopt;
}

}  // namespace plotmarch::assets
