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

// A file path as the page carries it. JSON text must be UTF-8, so a path whose bytes are not UTF-8
// travels as "file://" followed by the path with "%" and every byte that is not part of a UTF-8
// character written as "%XX"; a UTF-8 path travels as it is. Only the host reads the escaped form:
// the page shows names only, and hands the text back unchanged.
std::string pathForPage(std::string_view bytes);
// The bytes of a path in the page's form; nothing for an escaped form that is malformed. (A NUL byte
// is kept: the file layer refuses such a path as a whole.)
std::optional<std::string> pathFromPage(std::string_view text);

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
