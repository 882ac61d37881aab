/*
 * Answers requests to the app's scheme: page files are looked up and returned with their headers,
 * and posts are sorted into calls carrying a one-time key or refusals. CallTokens keeps a window's
 * open keys in issue order, so redeem accepts a key from issue once, and clear voids them all.
 */
#include "bridge/scheme.h"

#include <algorithm>
#include <random>

namespace plotmarch::bridge {

SchemeResponse servePageRequest(std::optional<std::string_view> path, const PageFileLookup& lookup) {
    SchemeResponse response;
    // With no path the entry document "/" is looked up; a missing file gives 404 with a body such
    // as "/x.js is not part of the page".
    auto file = lookup(path ? *path : "/");
    if (!file) {
        response.status = 404;
        response.body = std::string(path ? *path : "") + " is not part of the page";
        return response;
    }
    // The content type is moved into the response first, so the headers below must copy it from
    // response.contentType, not from the spent file.
    response.contentType = std::move(file->contentType);
    response.body = std::move(file->bytes);
    // The MIME type alone does not show up as a header in fetch() answers.
    response.headers = {{"Content-Type", response.contentType}, {"Cache-Control", "no-cache"}};
    return response;
}

namespace {

bool isWellFormedToken(std::string_view token) {
    return token.size() == 32 && std::all_of(token.begin(), token.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

SchemeRoute routeSchemeRequest(std::optional<std::string_view> method, std::optional<std::string_view> path) {
    // Anything that is not a POST, including a missing method, takes the default route, a page
    // file.
    if (!method || *method != "POST") return {};
    if (path && path->substr(0, kCallPath.size()) == kCallPath) {
        const std::string_view token = path->substr(kCallPath.size());
        // Only "/.call/" followed by exactly 32 lowercase hex digits is a call; any other post
        // falls through to Refused.
        if (isWellFormedToken(token)) return {SchemeRoute::Kind::Call, std::string(token)};
    }
    return {SchemeRoute::Kind::Refused, {}};
}

std::string postedAnswerBody(std::string_view nextToken, std::string_view answer) {
    std::string body;
    body.reserve(nextToken.size() + 1 + answer.size());
    body.append(nextToken).append(1, '\n').append(answer);
    return body;
}

CallTokens::CallTokens(Source source) : source_(std::move(source)) {}

std::string CallTokens::issue() {
    std::string token = source_();
    // With 16 keys open the oldest is dropped, so the 17th issue voids the first key.
    if (open_.size() >= kMaxOpen) open_.pop_front();
    open_.push_back(token);
    return token;
}

bool CallTokens::redeem(std::string_view token) {
    const auto found = std::find(open_.begin(), open_.end(), token);
    if (found == open_.end()) return false;
    // Erasing the match makes a second redeem of the same key return false.
    open_.erase(found);
    return true;
}

void CallTokens::clear() { open_.clear(); }

std::string CallTokens::randomToken() {
    std::random_device random;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    for (int word = 0; word < 4; ++word) {
        const auto value = static_cast<unsigned>(random());
        // Each draw's low 32 bits give eight digits, high nibble first: 0x1a2b3c4d becomes
        // "1a2b3c4d", and four draws make 32.
        for (int shift = 28; shift >= 0; shift -= 4) token.push_back(kDigits[(value >> shift) & 0xFU]);
    }
    return token;
}

}  // namespace plotmarch::bridge
