#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plotmarch {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Turns bytes that should be UTF-8 (such as a file name) into text, replacing each invalid
// sequence by U+FFFD.
std::string toUtf8Lossy(std::string_view bytes);

// Standard Base64 (RFC 4648 alphabet). Padding is optional, but when present it must complete the
// last group of four; a final group of a single character is refused, as it cannot hold a byte.
struct Base64Result {
    std::vector<unsigned char> bytes;
    std::optional<size_t> badPosition;  // byte offset of the first character that is refused
};
Base64Result decodeBase64(std::string_view text);

// Nothing when `url` is a well-formed absolute http or https address with a host; otherwise a
// description of why it is refused.
std::optional<std::string> refuseNonWebAddress(std::string_view url);

}  // namespace plotmarch
