#pragma once
// Serving the page's files from the app's scheme, over plain request and response values, and the
// calls the page posts to it.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/embedded_files.h"
#include "commands/files.h"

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

// A call with a long text argument may be posted to the scheme instead of going as a script message:
// the request body is the same text (see `kBodyMark`), the answer comes back as the response. WebKit
// then hands the bytes over as they are rather than as a script value the host must convert. The
// address is this path followed by a one-time key the host gave the page (`CallTokens`).
inline constexpr std::string_view kCallPath = "/.call/";
// A posted call's body is at most this long, the size of a document the host would read back; the
// page sends longer texts as messages.
inline constexpr size_t kMaxCallBytes = kMaxReadBytes;
// The status of a posted call the host refused without reading it: the page then sends it as a message.
inline constexpr int kCallRefused = 403;

struct SchemeRoute {
    enum class Kind {
        PageFile,  // a page file, as ever
        Call,      // a posted call with its key in `token`
        Refused,   // a post anywhere else, or to the call path without a well-formed key
    };
    Kind kind = Kind::PageFile;
    std::string token;
};
// What a request to the scheme is, from its method ("GET" when none is given) and path.
SchemeRoute routeSchemeRequest(std::optional<std::string_view> method, std::optional<std::string_view> path);

// The response body of an answered posted call: the key for the page's next call, a line feed, then
// the answer's text (see `answerText`).
std::string postedAnswerBody(std::string_view nextToken, std::string_view answer);

// The one-time keys of one window's page. Its bridge script starts with a few; each answered call
// brings a new one. A key opens exactly one call, and only keys of the window's current page do.
class CallTokens {
public:
    using Source = std::function<std::string()>;
    // At most this many keys are open at once; issuing more voids the oldest.
    static constexpr size_t kMaxOpen = 16;

    explicit CallTokens(Source source = randomToken);

    std::string issue();
    // True once for each issued key still open; the key is then spent.
    bool redeem(std::string_view token);
    // A new page: every earlier key is void.
    void clear();

    // 32 hex digits from the system's random source.
    static std::string randomToken();

private:
    Source source_;
    std::deque<std::string> open_;
};

}  // namespace plotmarch::bridge
