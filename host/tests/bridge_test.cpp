/*
 * Tests the page bridge from parsing to answering. Page JSON is read with lone UTF-16 surrogates
 * and invalid UTF-8 replaced by U+FFFD. Texts that start with the body mark carry a raw body into
 * one argument. Decoded messages, page origins, navigation decisions and context-menu filtering
 * are checked case by case, as are the custom scheme's routing and its one-use call keys.
 * PageBridge itself runs against a fake window, a fake URL opener and a command table of small
 * commands, and the exact answer texts expected here fix the format the page receives.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/page_bridge.h"
#include "bridge/protocol.h"
#include "bridge/scheme.h"

namespace plotmarch::bridge {
namespace {

TEST(PageJson, LoneSurrogatesBecomeTheReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {R"("a\ud800b")", "a" + fffd + "b"},
        {R"("\uDC00")", fffd},
        {R"("\ud800")", fffd},                                   // at the very end
        {R"("\ud800\ud800\udc00")", fffd + "\xF0\x90\x80\x80"},  // the second makes a pair
        {R"("\ud800\u0041")", fffd + "A"},                       // followed by no low half
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},               // a pair stays
        {R"("\\ud800")", "\\ud800"},                             // an escaped backslash, no escape
        {R"("\"\ud800")", "\"" + fffd},                          // after an escaped quote
        {"\"caf\xE9\"", "caf" + fffd},                           // not UTF-8
    };
    // Each case must parse to a JSON value rather than an error string, and must equal the
    // expected text exactly.
    for (const auto& c : cases) {
        const auto parsed = parsePageJson(c.text);
        ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(parsed)) << c.text;
        EXPECT_EQ(std::get<nlohmann::ordered_json>(parsed), c.value) << c.text;
    }
    // Keys and nested values too, and the order of keys is kept.
    const auto nested = parsePageJson(R"({"z":1,"k\udfff":{"a":["\ud800"]}})");
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(nested));
    EXPECT_EQ(std::get<nlohmann::ordered_json>(nested).dump(),
              "{\"z\":1,\"k\xEF\xBF\xBD\":{\"a\":[\"\xEF\xBF\xBD\"]}}");
}

TEST(PageJson, MalformedTextGivesTheReadersReason) {
    for (const char* bad : {"", "{", R"({"a":})", R"("\ud8")", R"("\x41")", "[1,]", "{} x"}) {
        const auto parsed = parsePageJson(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << bad;
        // Every failure comes back as the string alternative, whose text still holds the reader's
        // parse error message.
        EXPECT_NE(std::get<std::string>(parsed).find("parse error"), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

// A body message is the mark, a JSON header, a line feed, then the body. The body is copied unread
// into args.data, or into the argument the header's body field names. It replaces any value of
// that name in the header, and an object is made for args when the header has none.
TEST(PageText, AMessageWithABodyTakesTheBodyAsItsDataUnread) {
    const std::string mark(kBodyMark);
    const std::string fffd = "\xEF\xBF\xBD";
    // The body is not JSON: quotes, backslashes, escapes, line feeds and even the mark stay as they are.
    const std::string body = "{\n  \"a\": \"\\\"\\ud800\xE4\xB8\xAD\"\n}\n" + mark + "{}\n";
    const struct {
        std::string text;
        Json message;
    } cases[] = {
        {mark + R"({"id":"a:1","kind":"invoke","name":"save","args":{"path":"/p"}})" + "\n" + body,
         {{"id", "a:1"}, {"kind", "invoke"}, {"name", "save"}, {"args", {{"path", "/p"}, {"data", body}}}}},
        // An empty body, no arguments, and a `data` in the header, which the body replaces.
        {mark + R"({"id":2,"kind":"invoke","name":"save"})" + "\n",
         {{"id", 2}, {"kind", "invoke"}, {"name", "save"}, {"args", {{"data", ""}}}}},
        {mark + R"({"id":3,"args":{"data":"old","x":"\ud800"}})" + "\nnew",
         {{"id", 3}, {"args", {{"data", "new"}, {"x", fffd}}}}},
        // Bytes that are not UTF-8 are replaced, as in JSON texts.
        {mark + R"({"id":4,"args":{}})" + "\ncaf\xE9", {{"id", 4}, {"args", {{"data", "caf" + fffd}}}}},
        // The argument the header names takes the body.
        {mark + R"({"id":7,"body":"base64Data","args":{"path":"/p"}})" + "\niVBOR\n",
         {{"id", 7}, {"args", {{"path", "/p"}, {"base64Data", "iVBOR\n"}}}}},
        // Arguments of another shape are left for the command to refuse.
        {mark + R"({"id":5,"args":[1]})" + "\nx", {{"id", 5}, {"args", {1}}}},
        // Without the mark a text is plain JSON, whatever follows.
        {R"({"id":6,"args":{"data":"x"}})", {{"id", 6}, {"args", {{"data", "x"}}}}},
    };
    for (const auto& c : cases) {
        const auto parsed = parsePageText(c.text);
        ASSERT_TRUE(std::holds_alternative<Json>(parsed)) << c.text;
        EXPECT_EQ(std::get<Json>(parsed), c.message) << c.text;
    }
    // Refused: a header with no line feed after it, a header cut short, the mark alone, a
    // look-alike prefix, and a body field that is not text or is empty.
    for (const std::string& bad :
         std::vector<std::string>{mark + R"({"id":1,"args":{}})", mark + "{\"id\":\n", mark, "plotmarch-body {}",
                                  mark + R"({"id":1,"body":2})" + "\nx", mark + R"({"id":1,"body":""})" + "\nx"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parsePageText(bad))) << bad;
    }
}

// Only invoke, setTitle and language messages decode; anything else becomes an error string.
TEST(PageMessage, DecodesInvokeAndSetTitleAndRefusesEverythingElse) {
    const auto invoke = decodePageMessage(R"({"kind":"invoke","name":"load_flowchart","args":{"path":"/a"}})");
    ASSERT_TRUE(std::holds_alternative<PageMessage>(invoke));
    const auto& call = std::get<InvokeMessage>(std::get<PageMessage>(invoke));
    EXPECT_EQ(call.name, "load_flowchart");
    EXPECT_EQ(call.args, Json({{"path", "/a"}}));

    // Without arguments a command gets an empty object, and a title that is not text reads as empty.
    const auto bare = decodePageMessage(R"({"kind":"invoke","name":"open_file_dialog"})");
    // A missing args field decodes as an empty object, not null, so commands can always look up
    // keys.
    EXPECT_EQ(std::get<InvokeMessage>(std::get<PageMessage>(bare)).args, Json::object());
    const auto title = decodePageMessage(R"({"kind":"setTitle","text":5})");
    EXPECT_EQ(std::get<SetTitleMessage>(std::get<PageMessage>(title)).text, "");
    const auto language = decodePageMessage(R"({"kind":"language","text":"zh"})");
    EXPECT_EQ(std::get<LanguageMessage>(std::get<PageMessage>(language)).language, "zh");

    // Each refusal is matched only on how its error text begins; an absent value means no JSON
    // value reached the bridge at all.
    const struct {
        std::optional<std::string_view> json;
        std::string error;  // the start of the error text
    } refused[] = {
        {std::nullopt, "malformed bridge message: not a JSON value"},
        {"{", "malformed bridge message: [json.exception.parse_error"},
        {R"({"kind":"other"})", "unknown bridge message"},
        {R"(["invoke"])", "unknown bridge message"},
        {R"({"name":"save_flowchart"})", "unknown bridge message"},
    };
    for (const auto& c : refused) {
        const auto decoded = decodePageMessage(c.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.json.value_or("<none>");
        EXPECT_EQ(std::get<std::string>(decoded).substr(0, c.error.size()), c.error);
    }
}

// Only the exact app scheme and host with a path count: a missing path, a longer host, a web
// address, the address tucked inside a file URL, about:blank, an empty address and no address are
// all refused.
TEST(PageOrigin, OnlyTheAppsOwnPageCounts) {
    EXPECT_TRUE(isOwnPage("plotmarch://app/index.html"));
    EXPECT_TRUE(isOwnPage(entryPageAddress()));
    for (const char* other : {"plotmarch://app", "plotmarch://apps/index.html", "https://plotmarch.app/",
                              "file:///plotmarch://app/", "about:blank", ""}) {
        EXPECT_FALSE(isOwnPage(std::string_view(other))) << other;
    }
    EXPECT_FALSE(isOwnPage(std::nullopt));
}

// The own page may navigate, whether clicked or not, but not open a new window. A web address goes
// to the browser only for a clicked link or a new window; a navigation the user did not click,
// file and javascript addresses, a malformed address and no address are refused.
TEST(Navigation, OwnPageStaysWebLinksGoToTheBrowserTheRestIsRefused) {
    using K = NavigationKind;
    using D = NavigationDecision;
    const struct {
        const char* address;  // nullptr: none
        K kind;
        bool linkClicked;
        D expected;
    } cases[] = {
        {"plotmarch://app/index.html", K::Navigation, false, D::Stay},
        {"plotmarch://app/index.html", K::Navigation, true, D::Stay},
        {"plotmarch://app/index.html", K::NewWindow, false, D::Refuse},
        {"https://plotmarch.app/", K::Navigation, true, D::OpenInBrowser},
        {"https://plotmarch.app/", K::NewWindow, false, D::OpenInBrowser},
        {"https://plotmarch.app/", K::Navigation, false, D::Refuse},            // a script, not the user
        {"file:///home/user/drawing.pmarch", K::Navigation, false, D::Refuse},  // a dropped file
        {"file:///etc/passwd", K::Navigation, true, D::Refuse},
        {"javascript:alert(1)", K::NewWindow, false, D::Refuse},
        {"http://exa mple.org/", K::Navigation, true, D::Refuse},
        {nullptr, K::NewWindow, true, D::Refuse},
    };
    for (const auto& c : cases) {
        NavigationRequest request;
        if (c.address) request.address = c.address;
        request.kind = c.kind;
        request.linkClicked = c.linkClicked;
        EXPECT_EQ(decideNavigation(request), c.expected) << (c.address ? c.address : "<none>");
    }
}

// Outside editable fields nothing is kept. Inside, only the indexes of editing entries are kept,
// with the separator placed before Select All when something precedes it. In the second case the
// Cut, Copy, Paste, Delete and Select All indexes 1, 2, 3, 5 and 6 are kept, and the separator
// goes between 5 and 6.
TEST(ContextMenu, TextFieldsKeepOnlyTheEditingEntries) {
    using A = MenuAction;
    const int sep = kMenuSeparator;
    const struct {
        bool editable;
        std::vector<A> items;
        std::vector<int> kept;
    } cases[] = {
        {false, {A::Cut, A::Copy, A::Paste}, {}},
        {true, {A::Other, A::Cut, A::Copy, A::Paste, A::Other, A::Delete, A::SelectAll}, {1, 2, 3, 5, sep, 6}},
        {true, {A::SelectAll, A::Other}, {0}},  // no separator before the first entry
        {true, {A::Other, A::Other}, {}},
        {true, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keptContextMenu(c.editable, c.items), c.kept);
}

// With no path the lookup is asked for "/"; a hit answers 200 with its type and a no-cache header.
// A miss answers 404, names the path and sends no headers.
TEST(Scheme, ServesPageFilesAndRefusesOtherPaths) {
    std::vector<std::string> asked;
    const PageFileLookup lookup = [&](std::string_view path) -> std::optional<assets::PageFile> {
        asked.emplace_back(path);
        if (path == "/") return assets::PageFile{"<html></html>", "text/html"};
        return std::nullopt;
    };
    const SchemeResponse entry = servePageRequest(std::nullopt, lookup);
    EXPECT_EQ(entry.status, 200);
    EXPECT_EQ(entry.body, "<html></html>");
    EXPECT_EQ(entry.contentType, "text/html");
    const std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "text/html"},
                                                                   {"Cache-Control", "no-cache"}};
    EXPECT_EQ(entry.headers, headers);

    const SchemeResponse missing = servePageRequest("/../secret", lookup);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "/../secret is not part of the page");
    EXPECT_TRUE(missing.headers.empty());
    // The raw path goes to the lookup unchanged, dots included, so the lookup alone decides what
    // exists.
    EXPECT_EQ(asked, (std::vector<std::string>{"/", "/../secret"}));
}

// A call needs the method exactly POST and a path of exactly the call prefix plus a key in this
// form. One extra character, capitals, a relative or nested path, a missing path or a lowercase
// method all fail. A GET of the call path is only a page file request.
TEST(Scheme, OnlyAPostToTheCallPathWithAWellFormedKeyIsACall) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    using Kind = SchemeRoute::Kind;
    const struct {
        std::optional<std::string> method;
        std::optional<std::string> path;
        Kind kind;
    } cases[] = {
        {"GET", "/index.html", Kind::PageFile},
        {std::nullopt, "/index.html", Kind::PageFile},
        // Reading the call path is a page file request, which finds no file there.
        {"GET", "/.call/" + key, Kind::PageFile},
        {"POST", "/.call/" + key, Kind::Call},
        // A post anywhere else, or without a key of the host's making, is refused unread.
        {"POST", "/index.html", Kind::Refused},
        {"POST", std::nullopt, Kind::Refused},
        {"POST", "/.call/", Kind::Refused},
        {"POST", "/.call/" + key + "0", Kind::Refused},
        {"POST", "/.call/0123456789ABCDEF0123456789ABCDEF", Kind::Refused},
        {"POST", "/.call/../" + key.substr(3), Kind::Refused},
        {"POST", "/x/.call/" + key, Kind::Refused},
        {"post", "/.call/" + key, Kind::PageFile},
    };
    for (const auto& c : cases) {
        const SchemeRoute route = routeSchemeRequest(c.method, c.path);
        const std::string what = std::string(c.method.value_or("-")) + " " + std::string(c.path.value_or("-"));
        EXPECT_EQ(route.kind, c.kind) << what;
        // The route carries the key only for calls; every other kind gives an empty token.
        EXPECT_EQ(route.token, c.kind == Kind::Call ? key : "") << what;
    }
    // An answer posted back is the key, a line feed, then the answer's JSON text.
    EXPECT_EQ(postedAnswerBody(key, R"({"id":"a:1","ok":true,"value":null})"),
              key + "\n" + R"({"id":"a:1","ok":true,"value":null})");
}

TEST(Scheme, AKeyOpensOneCallOfTheCurrentPageOnly) {
    int made = 0;
    // The generator hands out key1, key2 and so on, so the test knows each key it will be issued.
    CallTokens tokens([&made] { return "key" + std::to_string(++made); });
    const std::string first = tokens.issue();
    const std::string second = tokens.issue();
    // A key is redeemable once and only if issued, in any order.
    EXPECT_FALSE(tokens.redeem("key9"));  // never issued
    EXPECT_TRUE(tokens.redeem(second));
    EXPECT_FALSE(tokens.redeem(second));  // spent
    EXPECT_TRUE(tokens.redeem(first));

    // A new page voids the last one's keys.
    const std::string old = tokens.issue();
    tokens.clear();
    EXPECT_FALSE(tokens.redeem(old));

    // Past the open limit the oldest key goes first; the rest stay open.
    std::vector<std::string> issued;
    // Issuing one more than kMaxOpen pushes out the first key only.
    for (size_t i = 0; i < CallTokens::kMaxOpen + 1; ++i) issued.push_back(tokens.issue());
    EXPECT_FALSE(tokens.redeem(issued.front()));
    for (size_t i = 1; i < issued.size(); ++i) EXPECT_TRUE(tokens.redeem(issued[i])) << i;

    // The real keys are ones the scheme takes as keys, and never the same twice.
    const std::string a = CallTokens::randomToken();
    const std::string b = CallTokens::randomToken();
    EXPECT_NE(a, b);
    for (const auto& key : {a, b}) {
        EXPECT_EQ(routeSchemeRequest("POST", std::string(kCallPath) + key).kind, SchemeRoute::Kind::Call) << key;
    }
}

TEST(Scheme, TheCompiledInPageHasItsEntryDocument) {
    const SchemeResponse entry = servePageRequest("/index.html");
    EXPECT_EQ(entry.status, 200);
    // Only the content type's start is compared, so a charset after it still passes.
    EXPECT_EQ(entry.contentType.substr(0, 9), "text/html");
}

// The fake lets tests change the page address and whether the window is open, and records the
// title and language the bridge sets.
class FakeWindow : public PageWindow {
public:
    std::optional<std::string> pageAddress() const override { return address; }
    bool isOpen() const override { return open; }
    void setTitle(const std::string& text) override { title = text; }
    void setLanguage(const std::string& text) override { language = text; }

    std::optional<std::string> address = entryPageAddress();
    bool open = true;
    std::string title;
    std::string language;
};

class FakeOpener : public UrlOpener {
public:
    // Records each URL and reports no failure.
    std::optional<std::string> open(const std::string& url) override {
        opened.push_back(url);
        return std::nullopt;
    }
    std::vector<std::string> opened;
};

class PageBridgeTest : public ::testing::Test {
protected:
    // echo returns its arguments. fail and load_flowchart answer errors, and save_flowchart
    // succeeds, so document reporting can be checked. throws and answers_then_throws exercise
    // exceptions before and after an answer. later keeps its responder in pending for the test to
    // call.
    PageBridgeTest() {
        commands.add("echo", [](const Json& args, Responder respond) { respond(args); });
        commands.add("fail", [](const Json&, Responder respond) { respond(CommandError{"it failed"}); });
        commands.add("save_flowchart", [](const Json&, Responder respond) { respond(Json(nullptr)); });
        commands.add("load_flowchart", [](const Json&, Responder respond) { respond(CommandError{"Failed to load"}); });
        commands.add("throws", [](const Json&, Responder) { throw std::runtime_error("broken"); });
        commands.add("answers_then_throws", [](const Json&, Responder respond) {
            respond(Json(1));
            throw std::runtime_error("broken");
        });
        commands.add("later", [this](const Json&, Responder respond) { pending = std::move(respond); });
    }

    // Every answer the page got for one message.
    std::vector<BridgeAnswer> send(std::optional<std::string_view> json) {
        // Answers are gathered behind a shared pointer because a later reply can arrive after send
        // returns; lastAnswers keeps that list reachable.
        auto answers = std::make_shared<std::vector<BridgeAnswer>>();
        bridge.receive(json, [answers](const BridgeAnswer& a) { answers->push_back(a); });
        lastAnswers = answers;
        return *answers;
    }

    FakeWindow window;
    FakeOpener opener;
    CommandTable commands;
    std::vector<std::string> documents;
    // Members are built in declaration order, so the window, opener, commands and documents exist
    // before the bridge that refers to them.
    PageBridge bridge{window, commands, opener, [this](const std::string& path) { documents.push_back(path); }};
    Responder pending;
    std::shared_ptr<std::vector<BridgeAnswer>> lastAnswers;
};

using Answers = std::vector<std::pair<bool, std::string>>;
// Reduces each answer to its success flag and text so whole lists compare at once.
Answers plain(const std::vector<BridgeAnswer>& answers) {
    Answers out;
    for (const auto& a : answers) out.emplace_back(a.ok, a.text);
    return out;
}

// Each message must get exactly one answer. A thrown exception becomes an error prefixed "host
// error: ". A throw after an answer adds nothing. Titles and languages answer null and reach the
// window.
TEST_F(PageBridgeTest, AnswersCommandsAndTitlesExactlyOnce) {
    const struct {
        const char* json;
        bool ok;
        const char* text;
    } cases[] = {
        {R"({"kind":"invoke","name":"echo","args":{"b":1,"a":"\ud800"}})", true, "{\"b\":1,\"a\":\"\xEF\xBF\xBD\"}"},
        {R"({"kind":"invoke","name":"fail"})", false, "it failed"},
        {R"({"kind":"invoke","name":"nothing"})", false, "Command nothing not found"},
        {R"({"kind":"invoke","name":"throws"})", false, "host error: broken"},
        {R"({"kind":"invoke","name":"answers_then_throws"})", true, "1"},
        {R"({"kind":"setTitle","text":"a.pmarch - Plotmarch"})", true, "null"},
        {R"({"kind":"language","text":"zh"})", true, "null"},
        {R"({"kind":"nope"})", false, "unknown bridge message"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain(send(c.json)), (Answers{{c.ok, c.text}})) << c.json;
    }
    EXPECT_EQ(window.title, "a.pmarch - Plotmarch");
    EXPECT_EQ(window.language, "zh");
}

// The command answers nothing at once; of the two later replies only the first reaches the page.
TEST_F(PageBridgeTest, AnswersALaterReplyOnceAndOnlyOnce) {
    EXPECT_TRUE(send(R"({"kind":"invoke","name":"later"})").empty());
    pending(Json("done"));
    pending(Json("again"));
    EXPECT_EQ(plain(*lastAnswers), (Answers{{true, "\"done\""}}));
}

// A foreign address, no address, or a closed window each get the refusal, and the title is never
// set.
TEST_F(PageBridgeTest, OnlyTheAppsPageInAnOpenWindowIsAnswered) {
    const char* message = R"({"kind":"setTitle","text":"taken over"})";
    const std::string refused = "host commands are only answered for the app's page";
    window.address = "https://elsewhere.example/";
    EXPECT_EQ(plain(send(message)), (Answers{{false, refused}}));
    window.address = std::nullopt;
    EXPECT_EQ(plain(send(message)), (Answers{{false, refused}}));
    window.address = entryPageAddress();
    window.open = false;
    EXPECT_EQ(plain(send(message)), (Answers{{false, refused}}));
    EXPECT_EQ(window.title, "");
}

// Only save_flowchart is reported: load_flowchart named a document but failed, and echo is not a
// document command.
TEST_F(PageBridgeTest, OnlyDocumentsReadOrWrittenSuccessfullyAreReported) {
    send(R"({"kind":"invoke","name":"save_flowchart","args":{"path":"/d/a.pmarch","data":"{}"}})");
    send(R"({"kind":"invoke","name":"load_flowchart","args":{"path":"/d/b.pmarch"}})");
    send(R"({"kind":"invoke","name":"echo","args":{"path":"/d/c.pmarch"}})");
    EXPECT_EQ(documents, std::vector<std::string>{"/d/a.pmarch"});
}

// Only the OpenInBrowser decision hands the address to the opener; staying and refusing open
// nothing.
TEST_F(PageBridgeTest, FollowedWebLinksAreHandedToTheBrowser) {
    NavigationRequest link{"https://plotmarch.app/", NavigationKind::Navigation, true};
    EXPECT_EQ(bridge.navigate(link), NavigationDecision::OpenInBrowser);
    NavigationRequest own{"plotmarch://app/index.html", NavigationKind::Navigation, false};
    EXPECT_EQ(bridge.navigate(own), NavigationDecision::Stay);
    NavigationRequest file{"file:///tmp/x.pmarch", NavigationKind::Navigation, true};
    EXPECT_EQ(bridge.navigate(file), NavigationDecision::Refuse);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://plotmarch.app/"});
}

// Text answers echo the message's id, text or number, with ok and either value or error. A message
// with no id, an object id, text that is not JSON, or a bare string cannot be answered, so nothing
// is sent.
TEST_F(PageBridgeTest, TextMessagesAreAnsweredOnceWithTheirOwnId) {
    const struct {
        const char* text;
        std::vector<std::string> answers;
    } cases[] = {
        {R"({"id":"a:1","kind":"invoke","name":"echo","args":{"x":[1,"\ud800"]}})",
         {R"({"id":"a:1","ok":true,"value":{"x":[1,"�"]}})"}},
        {R"({"id":7,"kind":"invoke","name":"fail"})", {R"({"id":7,"ok":false,"error":"it failed"})"}},
        {R"({"id":"a:2","kind":"nope"})", {R"({"id":"a:2","ok":false,"error":"unknown bridge message"})"}},
        {R"({"id":"a:3","kind":"invoke","name":"answers_then_throws"})", {R"({"id":"a:3","ok":true,"value":1})"}},
        {R"({"id":"a:4","kind":"setTitle","text":"t"})", {R"({"id":"a:4","ok":true,"value":null})"}},
        // Nothing to answer to: dropped.
        {R"({"kind":"invoke","name":"echo"})", {}},
        {R"({"id":{"x":1},"kind":"invoke","name":"echo"})", {}},
        {"not json", {}},
        {R"("a:5")", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> sent;
        bridge.receiveText(c.text, [&sent](const std::string& text) { sent.push_back(text); });
        EXPECT_EQ(sent, c.answers) << c.text;
    }
}

// The body becomes echo's data and a successful save through a body is reported. The third text
// has no line feed after its header, so it is dropped unanswered.
TEST_F(PageBridgeTest, AMessageWithABodyIsAnsweredLikeAnyOther) {
    std::vector<std::string> sent;
    const auto collect = [&sent](const std::string& text) { sent.push_back(text); };
    const std::string mark(kBodyMark);
    bridge.receiveText(mark + R"({"id":"c:1","kind":"invoke","name":"echo","args":{"path":"/p"}})" + "\n\"q\"\n",
                       collect);
    bridge.receiveText(
        mark + R"({"id":"c:2","kind":"invoke","name":"save_flowchart","args":{"path":"/d/a.pmarch"}})" + "\n{}",
        collect);
    bridge.receiveText(mark + R"({"id":"c:3","kind":"invoke","name":"echo"})", collect);  // no end to the header
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":"c:1","ok":true,"value":{"path":"/p","data":"\"q\"\n"}})",
                                              R"({"id":"c:2","ok":true,"value":null})"}));
    EXPECT_EQ(documents, std::vector<std::string>{"/d/a.pmarch"});
}

// Answers go out as commands finish, not as they arrive: b:2 is sent first and b:1 keeps its id
// when pending finally answers. A foreign page's message still gets its id on the refusal.
TEST_F(PageBridgeTest, ALaterTextAnswerKeepsItsIdAndAStrangerPageGetsARefusal) {
    std::vector<std::string> sent;
    const auto collect = [&sent](const std::string& text) { sent.push_back(text); };
    bridge.receiveText(R"({"id":"b:1","kind":"invoke","name":"later"})", collect);
    bridge.receiveText(R"({"id":"b:2","kind":"invoke","name":"echo","args":{}})", collect);
    pending(Json("done"));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":"b:2","ok":true,"value":{}})",
                                              R"({"id":"b:1","ok":true,"value":"done"})"}));
    sent.clear();
    window.address = "https://elsewhere.example/";
    bridge.receiveText(R"({"id":"b:3","kind":"setTitle","text":"taken over"})", collect);
    EXPECT_EQ(sent, std::vector<std::string>{
                        R"({"id":"b:3","ok":false,"error":"host commands are only answered for the app's page"})"});
    EXPECT_EQ(window.title, "");
}

// Without a post expression, postCall is null and the keys list is empty, so every call goes as a
// message. With one, the keys become a JSON array and the call address is written out. callScript
// passes its argument as one escaped JSON string, with invalid bytes replaced.
TEST(BridgeScript, CarriesTheChannelAndCallsWithTextLiterals) {
    const std::string script = bridgeScript({"SEND_EXPRESSION", "LISTEN_STATEMENTS;"});
    EXPECT_NE(script.find("const send = SEND_EXPRESSION;"), std::string::npos);
    EXPECT_NE(script.find("LISTEN_STATEMENTS;"), std::string::npos);
    // Without a way to post, every call goes as a message, and the page holds no keys.
    EXPECT_NE(script.find("const postCall = null;"), std::string::npos);
    EXPECT_NE(script.find("const keys = [];"), std::string::npos);
    const std::string posting = bridgeScript({"SEND_EXPRESSION", "LISTEN;", "POST_EXPRESSION"}, {"k1", "k2"});
    EXPECT_NE(posting.find("const postCall = POST_EXPRESSION;"), std::string::npos);
    EXPECT_NE(posting.find(R"(const keys = ["k1","k2"];)"), std::string::npos);
    EXPECT_NE(posting.find(R"(const callAddress = "plotmarch://app/.call/";)"), std::string::npos);
    EXPECT_EQ(callScript("window.f", "{\"a\":\"</script>\\n\"}\xff"),
              "window.f(\"{\\\"a\\\":\\\"</script>\\\\n\\\"}\xEF\xBF\xBD\");");
}

// The start information is a frozen object whose language is a JSON string literal, so quotes in a
// hand-edited language cannot end it early.
TEST(BridgeScript, TellsWhatTheWindowShowsFirstAsLiterals) {
    struct Case {
        bool sample;
        std::string language;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, "", R"(window.plotmarchStart = Object.freeze({ sample: true, language: "" });)"},
        {false, "zh", R"(window.plotmarchStart = Object.freeze({ sample: false, language: "zh" });)"},
        // A language file edited by hand cannot break out of the literal; bytes that are not UTF-8 are replaced.
        {true, "\"});alert(1);//\xff",
         "window.plotmarchStart = Object.freeze({ sample: true, language: \"\\\"});alert(1);//\xEF\xBF\xBD\" });"},
    };
    for (const auto& c : cases) EXPECT_EQ(startInfoScript(c.sample, c.language), c.expected) << c.language;
}

// Fonts appear as a frozen object in the order given, each name escaped as a JSON key.
TEST(BridgeScript, TellsWhichFontFamiliesAreThereAsLiterals) {
    // In the order given; a name cannot break out of its literal.
    EXPECT_EQ(startInfoScript(true, "en", {{"Segoe UI", false}, {"Roboto", true}, {"\"});alert(1);//", false}}),
              R"(window.plotmarchStart = Object.freeze({ sample: true, language: "en", fonts: )"
              R"(Object.freeze({"Segoe UI":false,"Roboto":true,"\"});alert(1);//":false}) });)");
}

}  // namespace
}  // namespace plotmarch::bridge
