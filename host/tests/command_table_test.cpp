/*
 * Tests the command table that makeCommandTable builds over fake dialogs, a fake URL opener and a
 * background runner, mostly through the fixture's call helper, which insists on exactly one
 * answer. Bad arguments answer an invalid-args text and reach no dialog, browser or file. The file
 * commands write exact bytes, guard saves with a fingerprint, and refuse bad Base64 or bad paths.
 * open_url hands over only well-formed http and https addresses. The last test swaps in a queued
 * runner to show that file work runs only as a worker job, in the order the calls were made.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bridge/protocol.h"
#include "command_table_fixture.h"
#include "commands/text.h"

namespace plotmarch {
namespace {

using testing::CommandTableTest;
using testing::FakeDialogs;
using testing::FakeOpener;
using testing::QueuedRunner;
using testing::TempDir;

TEST_F(CommandTableTest, UnknownNameIsNotHandled) {
    // Names match exactly, so a different letter case counts as unknown. dispatch reports false
    // and never calls the responder, while call answers a not-found error.
    EXPECT_FALSE(table.dispatch("Save_flowchart", Json::object(), [](CommandAnswer) { FAIL(); }));
    EXPECT_EQ(error(call("delete_everything", Json::object())), "Command delete_everything not found");
}

TEST_F(CommandTableTest, RegisteringANameTwiceIsRefused) {
    CommandTable t;
    t.add("x", [](const Json&, Responder) {});
    // A second registration throws instead of replacing the first handler.
    EXPECT_THROW(t.add("x", [](const Json&, Responder) {}), std::logic_error);
}

struct ArgCase {
    const char* command;
    const char* args;
    const char* expected;
};

// Lets the test framework name each parameter by its command and argument text in failure output.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << ' ' << c.args; }

class ArgumentDecoding : public CommandTableTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentDecoding, AnswersTheInvalidArgsText) {
    const ArgCase& c = GetParam();
    EXPECT_EQ(error(call(c.command, Json::parse(c.args))), c.expected);
    // Each decoding error answers before any dialog or browser is reached.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(opener.opened.empty());
}

// The cases cover a missing key, a null value, a wrong type, a key spelled with the wrong case,
// and a wrong element type inside an array. Each text names the offending key and ends with the
// missing-key message or the JSON library's type error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentDecoding,
    ::testing::Values(
        ArgCase{"save_flowchart", R"({"path":"/nonexistent-dir/x.pmarch"})",
                "invalid args `data` for command `save_flowchart`: command save_flowchart missing required key data"},
        ArgCase{"save_flowchart", R"({"data":"x"})",
                "invalid args `path` for command `save_flowchart`: command save_flowchart missing required key path"},
        ArgCase{"save_file_dialog", R"({"defaultName":null})",
                "invalid args `defaultName` for command `save_file_dialog`: [json.exception.type_error.302] type "
                "must be string, but is null"},
        ArgCase{"save_file_dialog", R"({"defaultname":"a.pmarch"})",
                "invalid args `defaultName` for command `save_file_dialog`: command save_file_dialog missing "
                "required key defaultName"},
        ArgCase{"load_flowchart", R"({"path":5})",
                "invalid args `path` for command `load_flowchart`: [json.exception.type_error.302] type must be "
                "string, but is number"},
        ArgCase{"save_image_dialog", R"({"defaultName":"a.svg","filterName":"SVG Image","extensions":"svg"})",
                "invalid args `extensions` for command `save_image_dialog`: [json.exception.type_error.302] type "
                "must be array, but is string"},
        ArgCase{"save_image_dialog", R"({"defaultName":"a.svg","filterName":"SVG Image","extensions":["svg",1]})",
                "invalid args `extensions` for command `save_image_dialog`: [json.exception.type_error.302] type "
                "must be string, but is number"},
        ArgCase{"save_image_dialog", R"({"extensions":["svg"]})",
                "invalid args `defaultName` for command `save_image_dialog`: command save_image_dialog missing "
                "required key defaultName"},
        ArgCase{"open_url", "{}",
                "invalid args `url` for command `open_url`: command open_url missing required key url"},
        ArgCase{"save_binary_file", R"({"path":"x","base64Data":[]})",
                "invalid args `base64Data` for command `save_binary_file`: [json.exception.type_error.302] type "
                "must be string, but is array"}));

TEST_F(CommandTableTest, MissingDataWritesNothing) {
    const std::string path = dir.file("keep.pmarch");
    testing::writeAll(path, "old");
    // Decoding fails before any file work, so the old contents stay.
    call("save_flowchart", Json{{"path", path}});
    EXPECT_EQ(testing::readAll(path), "old");
}

TEST_F(CommandTableTest, DialogsGetTheirFilterAndProposedName) {
    dialogs.nextAnswer = "/home/u/flow.pmarch";
    // Unknown keys such as extra are ignored, and the path the dialog returns comes back as a JSON
    // string.
    EXPECT_EQ(value(call("save_file_dialog", Json{{"defaultName", "flow_20250314_093005.pmarch"}, {"extra", 1}})),
              Json("/home/u/flow.pmarch"));
    dialogs.nextAnswer.reset();
    // An unset nextAnswer stands for a dialog closed without a choice, and it comes back as JSON
    // null.
    EXPECT_EQ(value(call("open_file_dialog", Json{{"ignored", true}})), Json(nullptr));
    EXPECT_EQ(value(call("save_image_dialog",
                         Json{{"defaultName", "p.png"}, {"filterName", "PNG Image"}, {"extensions", {"png"}}})),
              Json(nullptr));

    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Save);
    // The file dialog gets the fixed document filter, while the image dialog gets the name and
    // extensions from its arguments.
    EXPECT_EQ(dialogs.shown[0].filter.name, "Plotmarch");
    EXPECT_EQ(dialogs.shown[0].filter.extensions, std::vector<std::string>{"pmarch"});
    EXPECT_EQ(dialogs.shown[0].proposedName, "flow_20250314_093005.pmarch");
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Open);
    EXPECT_FALSE(dialogs.shown[1].proposedName.has_value());
    EXPECT_EQ(dialogs.shown[2].filter.name, "PNG Image");
    EXPECT_EQ(dialogs.shown[2].filter.extensions, std::vector<std::string>{"png"});
}

TEST_F(CommandTableTest, OpenDialogOffersTheFiltersItIsGiven) {
    const Json filters = Json::parse(
        R"json([{"name":"Plotmarch (*.pmarch)","extensions":["pmarch"]},
            {"name":"Mermaid (*.mmd, *.mermaid)","extensions":["mmd","mermaid"]}])json");
    dialogs.nextAnswer = "/home/u/chart.mmd";
    // The first filter given becomes the main filter and the rest become moreFilters. A null
    // filters value falls back to the document filter alone.
    EXPECT_EQ(value(call("open_file_dialog", Json{{"filters", filters}})), Json("/home/u/chart.mmd"));
    EXPECT_EQ(value(call("open_file_dialog", Json{{"filters", nullptr}})), Json("/home/u/chart.mmd"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].filter.name, "Plotmarch (*.pmarch)");
    ASSERT_EQ(dialogs.shown[0].moreFilters.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].moreFilters[0].name, "Mermaid (*.mmd, *.mermaid)");
    EXPECT_EQ(dialogs.shown[0].moreFilters[0].extensions, (std::vector<std::string>{"mmd", "mermaid"}));
    // Without filters: the document filter alone, as before.
    EXPECT_EQ(dialogs.shown[1].filter.name, "Plotmarch");
    EXPECT_TRUE(dialogs.shown[1].moreFilters.empty());
}

TEST_F(CommandTableTest, BadOpenFiltersShowNoDialog) {
    // The forms are not an array, no extensions, empty extensions, a non-string extension, a
    // wildcard, and a path-like extension. Each must be refused before any dialog is shown.
    const char* bad[] = {
        R"({"filters":"mmd"})",
        R"({"filters":[{"name":"M"}]})",
        R"({"filters":[{"name":"M","extensions":[]}]})",
        R"({"filters":[{"name":"M","extensions":[3]}]})",
        R"({"filters":[{"name":"M","extensions":["*"]}]})",
        R"({"filters":[{"name":"M","extensions":["../x"]}]})",
    };
    for (const char* args : bad) {
        // rfind from index 0 equal to 0 tests for a prefix, since the tail carries the decoder's
        // own reason.
        EXPECT_EQ(error(call("open_file_dialog", Json::parse(args)))
                      .rfind("invalid args `filters` for command `open_file_dialog`: ", 0),
                  0u)
            << args;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CommandTableTest, SaveThenLoadRoundTripsTextUnchanged) {
    const std::string path = dir.file("flow.pmarch");
    // Multibyte UTF-8, an escaped NUL sequence and a mix of LF and CRLF line ends make any change
    // to encoding or newlines break the byte comparison.
    const std::string text = "{\n  \"nodes\": [\"\xE4\xB8\xAD\xE6\x96\x87\", \"\\u0000\"],\r\n  \"edges\": []\n}";
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", text}})));
    EXPECT_EQ(testing::readAll(path), text);
    EXPECT_EQ(this->text(call("load_flowchart", Json{{"path", path}})), Json(text));
}

// The page sends a document as the body of its message: the file holds those bytes exactly, the
// expected fingerprint still guards the write and its refusal keeps its text.
TEST_F(CommandTableTest, ASaveSentWithABodyWritesTheBodyAsItStands) {
    const std::string path = dir.file("flow.pmarch");
    const std::string text = "{\n  \"nodes\": [\"\xE4\xB8\xAD \\\"q\\\" \\u0000\"],\r\n  \"edges\": []\n}\n";
    const auto save = [&](const std::string& header) {
        // The header line names no data, yet the save writes the text after the first newline, so
        // the body stands in for the document.
        auto parsed = bridge::parsePageText(std::string(bridge::kBodyMark) + header + "\n" + text);
        const auto* message = std::get_if<Json>(&parsed);
        EXPECT_NE(message, nullptr);
        return call("save_flowchart", message ? message->at("args") : Json());
    };
    const CommandAnswer first =
        save(R"({"id":"p:1","kind":"invoke","name":"save_flowchart","args":{"path":)" + Json(path).dump() + "}}");
    ASSERT_TRUE(savedWithFingerprint(first));
    EXPECT_EQ(testing::readAll(path), text);

    const Json fingerprint = std::get<Json>(first).at("fingerprint");
    Json stale = fingerprint;
    // A changed hash no longer matches the file, so the guarded save is refused and the refusal
    // keeps its own error text.
    stale["hash"] = "0";
    const auto withExpected = [&](const Json& expected) {
        return save(Json{{"id", "p:2"},
                         {"kind", "invoke"},
                         {"name", "save_flowchart"},
                         {"args", {{"path", path}, {"expected", expected}}}}
                        .dump());
    };
    EXPECT_EQ(error(withExpected(stale)), "Failed to save: the file changed on disk");
    // The fingerprint returned by the first save still matches, so the same body is written again.
    EXPECT_TRUE(savedWithFingerprint(withExpected(fingerprint)));
    EXPECT_EQ(testing::readAll(path), text);
}

TEST_F(CommandTableTest, BinaryFileGetsTheDecodedBytes) {
    const std::string path = dir.file("image.png");
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", path}, {"base64Data", "iVBORw0KGgo="}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path), "\x89PNG\r\n\x1a\n");
    // Empty Base64 is valid and leaves a file of zero bytes.
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", path}, {"base64Data", ""}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path), "");
}

TEST_F(CommandTableTest, BadBase64IsRefusedAndTouchesNothing) {
    const std::string path = dir.file("image.png");
    testing::writeAll(path, "previous");
    // The error comes before the file is opened. The existing file keeps its bytes and the new
    // path is never created.
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", path}, {"base64Data", "AA==\n"}})),
              "Failed to write file: invalid Base64 data at position 2");
    EXPECT_EQ(testing::readAll(path), "previous");
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file("new.png")}, {"base64Data", "AB CD"}})),
              "Failed to write file: invalid Base64 data at position 2");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.png")));
}

TEST_F(CommandTableTest, OpenUrlHandsOverOnlyWebAddresses) {
    // Spaces, quotes and shell-like text are not refused or quoted, and the opener receives the
    // address unchanged.
    const std::string url = "https://example.org/a b?q=\"x\"&y=$(rm -rf)#frag";
    EXPECT_EQ(value(call("open_url", Json{{"url", url}})), Json(nullptr));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], url);  // whole, character for character

    // Other schemes and a bare path are refused before the opener is called, so it still holds one
    // address.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "/usr/bin/xterm"}) {
        const std::string text = error(call("open_url", Json{{"url", refused}}));
        EXPECT_EQ(text.rfind("Failed to open URL: ", 0), 0u) << refused;
    }
    EXPECT_EQ(error(call("open_url", Json{{"url", "file:///etc/passwd"}})),
              "Failed to open URL: refused address scheme \"file\" (only http and https addresses are opened)");
    EXPECT_EQ(opener.opened.size(), 1u);

    // The opener's failure text is passed on after the command's prefix.
    opener.failure = "Operation not supported";
    EXPECT_EQ(error(call("open_url", Json{{"url", "http://example.org"}})),
              "Failed to open URL: Operation not supported");
}

TEST_F(CommandTableTest, Base64WithBadLengthOrPaddingWritesNothing) {
    const std::string existing = dir.file("keep.png");
    testing::writeAll(existing, "previous");
    const struct {
        const char* data;
        size_t position;
    } cases[] = {{"A", 0}, {"AAAAA", 4}, {"====", 0}, {"A===", 1}, {"QQ=", 2}, {"QUJD=", 4}, {"QUJDQQ===", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const std::string expected =
            "Failed to write file: invalid Base64 data at position " + std::to_string(c.position);
        EXPECT_EQ(error(call("save_binary_file", Json{{"path", existing}, {"base64Data", c.data}})), expected);
        // The same data fails identically whether the path exists or not.
        EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file("new.png")}, {"base64Data", c.data}})),
                  expected);
    }
    EXPECT_EQ(testing::readAll(existing), "previous");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.png")));
}

TEST_F(CommandTableTest, SavesUnderTheLongestLegalName) {
    std::string name;
    // 81 times 3 bytes is 243, and ".pmarch" adds 7, for 250 bytes.
    for (int i = 0; i < 81; ++i) name += "\xE6\xB5\x81";  // 81 Chinese characters, 3 bytes each
    name += ".pmarch";
    ASSERT_EQ(name.size(), 250u);
    const std::string path = dir.file(name);
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "{}"}})));
    // A second save over the long name must replace the file, not fail.
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "{\"a\":1}"}})));
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", path}})), Json("{\"a\":1}"));
    // A single directory entry shows that saving leaves nothing else beside the file, even with a
    // name this long.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(CommandTableTest, PathWithNulIsRefused) {
    // A NUL inside the path is refused by every file command with its own prefix, and nothing is
    // created.
    const std::string path = dir.file("cut") + std::string(1, '\0') + ".pmarch";
    const struct {
        const char* command;
        Json args;
        const char* expected;
    } cases[] = {
        {"save_flowchart", Json{{"path", path}, {"data", "{}"}}, "Failed to save: invalid path"},
        {"load_flowchart", Json{{"path", path}}, "Failed to load: invalid path"},
        {"save_text_file", Json{{"path", path}, {"content", "x"}}, "Failed to write file: invalid path"},
        {"save_binary_file", Json{{"path", path}, {"base64Data", "AAAA"}}, "Failed to create file: invalid path"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(call(c.command, c.args)), c.expected) << c.command;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(CommandTableTest, LoneSurrogateFromThePageIsSavedAsReplacementCharacter) {
    const std::string path = dir.file("label.pmarch");
    // The bridge's JSON text as JSON.stringify writes a label that holds half a surrogate pair.
    const auto message = bridge::parsePageJson(R"({"path":)" + Json(path).dump() + R"(,"data":"[\"a\ud800b\"]"})");
    ASSERT_TRUE(std::holds_alternative<Json>(message)) << std::get<std::string>(message);
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", std::get<Json>(message))));
    EXPECT_EQ(testing::readAll(path),
              "[\"a\xEF\xBF\xBD"
              "b\"]");
}

TEST_F(CommandTableTest, OpenUrlRefusesMalformedWebAddresses) {
    // A space in the host, a newline, and an empty host each give their own reason, and the opener
    // is never called.
    EXPECT_EQ(error(call("open_url", Json{{"url", "http://exa mple.org/"}})),
              "Failed to open URL: refused address (malformed host)");
    EXPECT_EQ(error(call("open_url", Json{{"url", "https://plotmarch.app/\n--new-window"}})),
              "Failed to open URL: refused address with a control character");
    EXPECT_EQ(error(call("open_url", Json{{"url", "https:///about"}})),
              "Failed to open URL: refused address (no host)");
    EXPECT_TRUE(opener.opened.empty());
}

TEST(Fingerprint, SurvivesTheTripThroughThePage) {
    // The values include the largest 64-bit unsigned number and a negative one, so the JSON form
    // must keep full unsigned and signed values through dump and parse.
    const Fingerprint cases[] = {
        {7, 1'700'000'000, 123, 2049, 18'446'744'073'709'551'615ULL, "fnv1a64:0123456789abcdef"},
        {0, -5, 999'999'999, 0, 1, contentHash("")},
        {1, 0, 0, 1, 2, contentHash("x")},
    };
    for (const auto& fp : cases) {
        const Json json = Json::parse(fingerprintJson(fp).dump());
        EXPECT_EQ(fingerprintFromJson(json), fp) << json;
    }
    // Different content must give different hashes, or the changed-on-disk check could not tell
    // files apart.
    EXPECT_NE(contentHash("a"), contentHash("b"));
}

// With a queued runner, file commands only add jobs. Their answers arrive when runAll runs the
// jobs in the order they were added.
TEST(CommandTableBackground, FileWorkRunsOnTheWorkerAndAnswersInOrder) {
    FakeDialogs dialogs;
    FakeOpener opener;
    QueuedRunner background;
    const CommandTable table = makeCommandTable(dialogs, opener, background);
    testing::TempDir dir;
    const std::string path = dir.file("flow.pmarch");

    std::vector<std::string> answers;
    const auto record = [&](const char* tag) {
        return [&answers, tag](CommandAnswer a) {
            answers.push_back(std::string(tag) + (std::holds_alternative<Json>(a) ? " ok" : " failed"));
        };
    };
    table.call("save_flowchart", Json{{"path", path}, {"data", "first"}}, record("save 1"));
    table.call("save_flowchart", Json{{"path", path}, {"data", "second"}}, record("save 2"));
    table.call("load_flowchart", Json{{"path", path}}, record("load"));
    table.call("save_text_file", Json{{"path", dir.file("a.svg")}, {"content", "<svg/>"}}, record("svg"));
    table.call("save_binary_file", Json{{"path", dir.file("a.png")}, {"base64Data", "AAAA"}}, record("png"));
    // Nothing touched the disk and nothing answered on the caller's thread.
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // One job for each of the five file commands.
    EXPECT_EQ(background.jobs.size(), 5u);

    background.runAll();
    EXPECT_EQ(answers, (std::vector<std::string>{"save 1 ok", "save 2 ok", "load ok", "svg ok", "png ok"}));
    // The later save wins because the jobs ran in the order the calls were made.
    EXPECT_EQ(testing::readAll(path), "second");

    // Argument errors answer at once, without a job.
    table.call("save_flowchart", Json{{"path", path}}, record("bad args"));
    // The missing data is caught while decoding arguments, so the error is answered right away.
    EXPECT_EQ(answers.back(), "bad args failed");
    EXPECT_TRUE(background.jobs.empty());
}

}  // namespace
}  // namespace plotmarch
