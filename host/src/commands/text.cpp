#include "commands/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace plotmarch {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is not one.
size_t validSequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    // This is the range the second byte must fall in. Only the lead bytes E0, ED, F0 and F4 narrow
    // it, which rules out overlong forms and code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start an overlong two-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid, so a lone lead byte at the end yields
    // 0.
    if (i + length > s.size()) return 0;
    const unsigned char b1 = byte(i + 1);
    if (b1 < lo || b1 > hi) return 0;
    // The third and fourth bytes only need to be continuation bytes of the form 10xxxxxx.
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Only the standard alphabet is accepted: '-', '_' and '=' all give -1.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = validSequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string toUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = validSequenceLength(bytes, i);
        if (n == 0) {
            // Each invalid byte becomes its own U+FFFD. For example, the bytes C3 28 give U+FFFD
            // followed by '(', because 28 cannot continue C3.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {

constexpr std::string_view kEscapedPathPrefix = "file://";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string pathForPage(std::string_view bytes) {
    // (A relative name that starts like the escaped form is escaped too, so it reads back the same.)
    if (isValidUtf8(bytes) && bytes.substr(0, kEscapedPathPrefix.size()) != kEscapedPathPrefix) {
        // Valid UTF-8 that does not start with the prefix is passed on unchanged.
        return std::string(bytes);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(kEscapedPathPrefix);
    out.reserve(bytes.size() * 2);
    const auto escape = [&](unsigned char b) {
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    };
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = validSequenceLength(bytes, i);
        if (n == 0 || bytes[i] == '%') {
            escape(static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::optional<std::string> pathFromPage(std::string_view text) {
    // Text without the prefix is the path itself, which is the only form pathForPage gives for
    // valid UTF-8.
    if (text.substr(0, kEscapedPathPrefix.size()) != kEscapedPathPrefix) return std::string(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = kEscapedPathPrefix.size(); i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // An escape needs two characters after '%'. The i + 2 < size test keeps text[i + 2] in
        // range, and a missing or non-hex digit refuses the whole text.
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

Base64Result decodeBase64(std::string_view text) {
    Base64Result result;
    // At most two "=" can pad a group; any further one is a character out of place.
    size_t end = text.size();
    while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
    // For example, "QQ===" stops with end 3 and padding 2, so its third '=' is read as data and
    // refused at position 2.
    const size_t padding = text.size() - end;
    const auto refuse = [&](size_t position) {
        result.bytes.clear();
        result.badPosition = position;
        return result;
    };
    // This reserves room for three bytes per whole group of four, plus a short last group.
    result.bytes.reserve(end / 4 * 3 + 3);
    unsigned int buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < end; ++i) {
        const int value = base64Value(static_cast<unsigned char>(text[i]));
        if (value < 0) return refuse(i);
        // Each character adds 6 bits, and a byte is emitted whenever 8 are pending. Four
        // characters therefore give three bytes, and the spare bits of a short last group are
        // dropped.
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            result.bytes.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    // A last group of one character carries no whole byte: the text was cut short.
    if (end % 4 == 1) return refuse(end - 1);
    // Padding, when there is any, fills the last group up to four characters, and only that.
    if (padding > 0 && (end % 4 == 0 || (end + padding) % 4 != 0)) return refuse(end);
    // For example, "QQ==" has end 2 and padding 2, and (2 + 2) % 4 is 0, so it passes and yields
    // the single byte 'A'. The unpadded "QQ" gives the same.
    return result;
}

namespace {

// These are the characters RFC 3986 allows unescaped in a host or user name: unreserved ones and
// sub-delimiters.
bool isUnreservedOrSubDelim(unsigned char c) { return std::isalnum(c) || std::strchr("-._~!$&'()*+,;=", c) != nullptr; }

// What may stand between "//" and the path: [userinfo "@"] host [":" port], with the host a name
// (letters, digits, "-._~", sub-delimiters, percent escapes and non-ASCII letters of an
// international name) or a bracketed IP literal.
std::optional<std::string> refuseAuthority(std::string_view authority) {
    // The last '@' ends the user part, so any earlier '@' then fails the check below as a
    // malformed user name.
    const size_t at = authority.rfind('@');
    const std::string_view userinfo = at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    for (unsigned char c : userinfo) {
        // Bytes from 0x80 up pass unchecked, which admits UTF-8 in user names.
        if (!isUnreservedOrSubDelim(c) && c != ':' && c != '%' && c < 0x80) return std::string("malformed user name");
    }
    std::string_view host = hostPort;
    std::string_view port;
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        // close == 1 means the empty literal "[]".
        if (close == std::string_view::npos || close == 1) return std::string("malformed host");
        for (unsigned char c : hostPort.substr(1, close - 1)) {
            if (!std::isxdigit(c) && c != ':' && c != '.' && !isUnreservedOrSubDelim(c)) {
                return std::string("malformed host");
            }
        }
        host = hostPort.substr(0, close + 1);
        const std::string_view rest = hostPort.substr(close + 1);
        // Only a port may follow ']'. For example, "[::1]:8080" gives host "[::1]" and port
        // "8080".
        if (!rest.empty() && rest[0] != ':') return std::string("malformed host");
        if (!rest.empty()) port = rest.substr(1);
    } else {
        // The last colon separates the port, so "example.org:" leaves an empty port, which the
        // digit check accepts.
        const size_t colon = hostPort.rfind(':');
        if (colon != std::string_view::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
        }
        for (unsigned char c : host) {
            if (!isUnreservedOrSubDelim(c) && c != '%' && c < 0x80) return std::string("malformed host");
        }
    }
    if (host.empty()) return std::string("no host");
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string("malformed port");
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> refuseNonWebAddress(std::string_view url) {
    const size_t colon = url.find(':');
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', up to the first colon.
    // "C:\x" has that shape and is then refused by its scheme "c".
    const bool schemeShaped =
        colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!schemeShaped) return std::string("not an absolute address");
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (scheme != "http" && scheme != "https") {
        return "refused address scheme \"" + scheme + "\" (only http and https addresses are opened)";
    }
    // A line break or other control character could start a second argument or header on its way.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
        })) {
        return std::string("refused address with a control character");
    }
    const std::string_view rest = url.substr(colon + 1);
    // "//" must follow the scheme directly, so "http:example.org" is refused.
    if (rest.substr(0, 2) != "//") return std::string("not an absolute address");
    const std::string_view afterSlashes = rest.substr(2);
    const std::string_view authority = afterSlashes.substr(0, afterSlashes.find_first_of("/?#"));
    if (auto problem = refuseAuthority(authority)) return "refused address (" + *problem + ")";
    return std::nullopt;
}

}  // namespace plotmarch
