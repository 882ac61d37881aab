#pragma once
// Serving the page's files from the app's scheme, over plain request and response values.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/embedded_files.h"

namespace plotmarch::bridge {

struct SchemeResponse {
    int status = 200;         // 200, or 404 with `body` saying why
    std::string contentType;  // for 200
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

using PageFileLookup = std::function<std::optional<assets::PageFile>(std::string_view path)>;

// The answer to a request for `path` (nothing: the entry document), from the files compiled in
// unless another look-up is given.
SchemeResponse servePageRequest(std::optional<std::string_view> path,
                                const PageFileLookup& lookup = &assets::findPageFile);

}  // namespace plotmarch::bridge
