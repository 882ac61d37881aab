#include "bridge/scheme.h"

namespace plotmarch::bridge {

SchemeResponse servePageRequest(std::optional<std::string_view> path, const PageFileLookup& lookup) {
    SchemeResponse response;
    auto file = lookup(path ? *path : "/");
    if (!file) {
        response.status = 404;
        response.body = std::string(path ? *path : "") + " is not part of the page";
        return response;
    }
    response.contentType = std::move(file->contentType);
    response.body = std::move(file->bytes);
    // The MIME type alone does not show up as a header in fetch() answers.
    response.headers = {{"Content-Type", response.contentType}, {"Cache-Control", "no-cache"}};
    return response;
}

}  // namespace plotmarch::bridge
