/*
 * Checks the text helpers the commands rely on: base64 decoding that reports the first offending
 * position, UTF-8 validation and lossy repair, the rule that only absolute http and https
 * addresses with a well-formed host, port and user name pass, and the escaping of file paths to
 * and from the page's form. Each table pairs an input with the exact bytes, position, page text or
 * refusal expected, and a failure prints the input.
 */
#include "commands/text.h"

#include <gtest/gtest.h>

namespace plotmarch {
namespace {

// Copies the decoded bytes into a string so the comparisons below can use literals, including ones
// with embedded zero bytes.
std::string bytesOf(const Base64Result& r) { return {r.bytes.begin(), r.bytes.end()}; }

TEST(Base64, DecodesTheStandardAlphabetWithOrWithoutPadding) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},      {"QQ==", "A"},   {"QQ", "A"},          {"QUI=", "AB"},
        {"QUI", "AB"}, {"QUJD", "ABC"}, {"+/8=", "\xfb\xff"}, {"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
    };
    for (const auto& c : cases) {
        const Base64Result r = decodeBase64(c.text);
        EXPECT_FALSE(r.badPosition) << c.text;
        EXPECT_EQ(bytesOf(r), c.bytes) << c.text;
    }
}

// position is the index of the first character that cannot stand. Padding followed by anything
// reports the first "=", as in "QQ==QQ==" at 2 and "QUI=\n" at 3. The URL-safe "-" and "_" are not
// in the alphabet.
TEST(Base64, RefusesCharactersOutsideTheAlphabet) {
    const struct {
        const char* text;
        size_t position;
    } cases[] = {{"QU I=", 2},
                 {"QUI=\n", 3},
                 {"QQ==QQ==", 2},
                 {"ab-_", 2},
                 {"\xC3\xA9", 0},
                 // A lone last character carries fewer than 8 bits: the text was cut short.
                 {"Q", 0},
                 {"QUJDQ", 4},
                 {"QUJDQ=", 4},
                 // Padding beyond two, or not filling the last group to four.
                 {"====", 0},
                 {"Q===", 1},
                 {"QQ=", 2},
                 {"QUJD==", 4},
                 {"QUI==", 3}};
    for (const auto& c : cases) {
        const Base64Result r = decodeBase64(c.text);
        ASSERT_TRUE(r.badPosition) << c.text;
        EXPECT_EQ(*r.badPosition, c.position) << c.text;
        // A refusal yields no partial output.
        EXPECT_TRUE(r.bytes.empty());
    }
}

// The refused list mixes sequences cut short, lone bytes that can neither start nor continue a
// character, and multi-byte forms that well-formed UTF-8 does not allow.
TEST(Utf8, AcceptsOnlyWellFormedText) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"));
    for (const char* bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF", "\x80"}) {
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    }
}

TEST(Utf8, LossyConversionReplacesEachBadByte) {
    // Each invalid byte becomes the three-byte replacement character EF BF BD, while valid
    // multi-byte characters pass through.
    EXPECT_EQ(toUtf8Lossy("/home/\xE4\xB8\xAD/a\xFF.pmarch"), "/home/\xE4\xB8\xAD/a\xEF\xBF\xBD.pmarch");
    // A two-byte prefix cut off gives two replacements, one per byte, not one for the sequence.
    EXPECT_EQ(toUtf8Lossy("\xE4\xB8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WebAddress, OnlyAbsoluteHttpAndHttpsPass) {
    for (const char* ok : {"http://a.example", "https://plotmarch.app/", "HTTPS://x.y/p?q#f"}) {
        // The scheme is matched regardless of case. An empty optional means accepted.
        EXPECT_FALSE(refuseNonWebAddress(ok)) << ok;
    }
    for (const char* bad : {"", "plotmarch.app", "file:///etc/passwd", "javascript:alert(1)", "https:/x", "http://",
                            "ftp://x.y", "-https://x", "https:///path"}) {
        EXPECT_TRUE(refuseNonWebAddress(bad)) << bad;
    }
}

TEST(WebAddress, HostAndCharactersMustBeWellFormed) {
    // Bracketed IPv6, user and password, ports, punycode and raw UTF-8 host names are accepted. A
    // space is accepted in the path but not in the host.
    for (const char* ok : {"http://[::1]:8080/x", "https://user:pw@example.org:443/p", "http://localhost:3000",
                           "https://xn--fsqu00a.xn--0zwm56d/", "https://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B/",
                           "https://example.org/a b?q=1"}) {
        EXPECT_FALSE(refuseNonWebAddress(ok)) << ok;
    }
    const struct {
        std::string_view url;
        const char* reason;
    } refused[] = {
        {"http://exa mple.org/", "refused address (malformed host)"},
        {"http://example.org\n/", "refused address with a control character"},
        {"https://example.org/\r\nX: y", "refused address with a control character"},
        {"https://example.org/\x7F", "refused address with a control character"},
        {"https://example.org/a\tb", "refused address with a control character"},
        {std::string_view("https://a.org/\0b", 16), "refused address with a control character"},
        {"http://:80/", "refused address (no host)"},
        {"http://user@/", "refused address (no host)"},
        {"https://?q", "refused address (no host)"},
        {"http://example.org:http/", "refused address (malformed port)"},
        {"http://example.org:123456/", "refused address (malformed port)"},
        {"http://[::1/", "refused address (malformed host)"},
        {"http://ex<ample>.org/", "refused address (malformed host)"},
        {"http://a b@example.org/", "refused address (malformed user name)"},
    };
    // value_or turns an accepted address into a readable mismatch instead of dereferencing an
    // empty optional.
    for (const auto& c : refused) EXPECT_EQ(refuseNonWebAddress(c.url).value_or("<accepted>"), c.reason) << c.url;
}

TEST(PagePath, UnicodePathsTravelUnchanged) {
    for (const char* path : {"/home/u/flow.pmarch", "/tmp/\xE6\xB5\x81\xE7\xA8\x8B.pmarch", "/a/100%.pmarch", "",
                             "C:\\Users\\u\\chart.pmarch"}) {
        EXPECT_EQ(pathForPage(path), path);
        EXPECT_EQ(pathFromPage(path), path);
    }
}

TEST(PagePath, OtherBytesTravelEscapedAndComeBackWhole) {
    const struct {
        std::string bytes;
        const char* page;
    } cases[] = {
        {"/tmp/caf\xE9.pmarch", "file:///tmp/caf%E9.pmarch"},
        // Only the bytes that are not UTF-8 and "%" itself are escaped; characters stay readable.
        {"/d/\xE4\xB8\xAD\xFF%41.pmarch", "file:///d/\xE4\xB8\xAD%FF%2541.pmarch"},
        // Each byte on its own, as the desktop's display form replaces them: a cut-off character too.
        {"/d/\xE4\xB8", "file:///d/%E4%B8"},
        {"/d/\xC0\xAF", "file:///d/%C0%AF"},
        {"/d/\xED\xA0\x80", "file:///d/%ED%A0%80"},
        {"/\x80\xFE", "file:///%80%FE"},
        // A (relative) UTF-8 name that looks escaped is escaped, so it does not read back as another.
        {"file:///a%41", "file://file:///a%2541"},
    };
    for (const auto& c : cases) {
        const std::string page = pathForPage(c.bytes);
        EXPECT_EQ(page, c.page);
        EXPECT_TRUE(isValidUtf8(page)) << c.page;
        // This round trip is the guarantee the command table relies on when the page sends such a
        // path back.
        EXPECT_EQ(pathFromPage(page), c.bytes) << c.page;
    }
    // Escapes in either case decode alike.
    EXPECT_EQ(pathFromPage("file:///tmp/caf%e9"), "/tmp/caf\xE9");
}

TEST(PagePath, MalformedEscapedFormsAreRefused) {
    // Refused: the prefix with nothing after it, an escape cut short at one or zero digits, a
    // non-hex digit, and "%%".
    for (const char* text : {"file://", "file:///a%", "file:///a%4", "file:///a%G1", "file:///a%%41"}) {
        EXPECT_EQ(pathFromPage(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace plotmarch
