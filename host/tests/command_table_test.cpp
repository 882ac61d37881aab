#include "commands/command_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <vector>

#include "bridge/protocol.h"
#include "commands/text.h"
#include "test_dir.h"

namespace plotmarch {
namespace {

using testing::TempDir;

struct FakeDialogs : FileDialogs {
    std::vector<DialogRequest> shown;
    std::optional<std::string> nextAnswer;
    void show(const DialogRequest& request, DialogAnswer answer) override {
        shown.push_back(request);
        answer(nextAnswer);
    }
};

struct FakeOpener : UrlOpener {
    std::vector<std::string> opened;
    std::optional<std::string> failure;
    std::optional<std::string> open(const std::string& url) override {
        opened.push_back(url);
        return failure;
    }
};

// Runs each job at once, on the calling thread.
struct InlineRunner : BackgroundRunner {
    void run(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// Keeps the jobs until the test lets them run, as a busy worker would.
struct QueuedRunner : BackgroundRunner {
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
    void run(std::function<void()> work, std::function<void()> done) override {
        jobs.emplace_back(std::move(work), std::move(done));
    }
    void runAll() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job.first();
            job.second();
        }
    }
};

class CommandTableTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    FakeOpener opener;
    InlineRunner background;
    CommandTable table = makeCommandTable(dialogs, opener, background);
    TempDir dir;

    // Runs one command and returns its one answer.
    CommandAnswer call(const std::string& name, const Json& args) {
        int answers = 0;
        CommandAnswer result = Json();
        table.call(name, args, [&](CommandAnswer a) {
            ++answers;
            result = std::move(a);
        });
        EXPECT_EQ(answers, 1) << name;
        return result;
    }
    static std::string error(const CommandAnswer& a) {
        const auto* e = std::get_if<CommandError>(&a);
        return e ? e->text : "<no error>";
    }
    static Json value(const CommandAnswer& a) {
        const auto* v = std::get_if<Json>(&a);
        return v ? *v : Json("<error: " + std::get<CommandError>(a).text + ">");
    }
    // A load's text, or a save's success, without the fingerprint beside it.
    static Json text(const CommandAnswer& a) {
        const Json v = value(a);
        return v.is_object() && v.contains("data") ? v["data"] : v;
    }
    static bool savedWithFingerprint(const CommandAnswer& a) {
        const Json v = value(a);
        return v.is_object() && fingerprintFromJson(v.value("fingerprint", Json())).has_value();
    }
};

TEST_F(CommandTableTest, UnknownNameIsNotHandled) {
    EXPECT_FALSE(table.dispatch("Save_flowchart", Json::object(), [](CommandAnswer) { FAIL(); }));
    EXPECT_EQ(error(call("delete_everything", Json::object())), "Command delete_everything not found");
}

TEST_F(CommandTableTest, RegisteringANameTwiceIsRefused) {
    CommandTable t;
    t.add("x", [](const Json&, Responder) {});
    EXPECT_THROW(t.add("x", [](const Json&, Responder) {}), std::logic_error);
}

struct ArgCase {
    const char* command;
    const char* args;
    const char* expected;
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << ' ' << c.args; }

class ArgumentDecoding : public CommandTableTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentDecoding, AnswersTheInvalidArgsText) {
    const ArgCase& c = GetParam();
    EXPECT_EQ(error(call(c.command, Json::parse(c.args))), c.expected);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(opener.opened.empty());
}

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
    call("save_flowchart", Json{{"path", path}});
    EXPECT_EQ(testing::readAll(path), "old");
}

TEST_F(CommandTableTest, DialogsGetTheirFilterAndProposedName) {
    dialogs.nextAnswer = "/home/u/flow.pmarch";
    EXPECT_EQ(value(call("save_file_dialog", Json{{"defaultName", "flow_20250314_093005.pmarch"}, {"extra", 1}})),
              Json("/home/u/flow.pmarch"));
    dialogs.nextAnswer.reset();
    EXPECT_EQ(value(call("open_file_dialog", Json{{"ignored", true}})), Json(nullptr));
    EXPECT_EQ(value(call("save_image_dialog",
                         Json{{"defaultName", "p.png"}, {"filterName", "PNG Image"}, {"extensions", {"png"}}})),
              Json(nullptr));

    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Save);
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
    const char* bad[] = {
        R"({"filters":"mmd"})",
        R"({"filters":[{"name":"M"}]})",
        R"({"filters":[{"name":"M","extensions":[]}]})",
        R"({"filters":[{"name":"M","extensions":[3]}]})",
        R"({"filters":[{"name":"M","extensions":["*"]}]})",
        R"({"filters":[{"name":"M","extensions":["../x"]}]})",
    };
    for (const char* args : bad) {
        EXPECT_EQ(error(call("open_file_dialog", Json::parse(args)))
                      .rfind("invalid args `filters` for command `open_file_dialog`: ", 0),
                  0u)
            << args;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CommandTableTest, SaveThenLoadRoundTripsTextUnchanged) {
    const std::string path = dir.file("flow.pmarch");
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
    stale["hash"] = "0";
    const auto withExpected = [&](const Json& expected) {
        return save(Json{{"id", "p:2"},
                         {"kind", "invoke"},
                         {"name", "save_flowchart"},
                         {"args", {{"path", path}, {"expected", expected}}}}
                        .dump());
    };
    EXPECT_EQ(error(withExpected(stale)), "Failed to save: the file changed on disk");
    EXPECT_TRUE(savedWithFingerprint(withExpected(fingerprint)));
    EXPECT_EQ(testing::readAll(path), text);
}

TEST_F(CommandTableTest, LoadAnswersEmptyTextBomAndErrors) {
    testing::writeAll(dir.file("empty"), "");
    testing::writeAll(dir.file("bom"), "\xEF\xBB\xBF{}");
    testing::writeAll(dir.file("latin1"), "caf\xE9");
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", dir.file("empty")}})), Json(""));
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", dir.file("bom")}})), Json("\xEF\xBB\xBF{}"));
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file("latin1")}})),
              "Failed to load: stream did not contain valid UTF-8");
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file("missing.pmarch")}})),
              "Failed to load: No such file or directory (os error 2)");
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.path().string()}})),
              "Failed to load: Is a directory (os error 21)");
}

TEST_F(CommandTableTest, WritesIntoAMissingFolderUseEachCommandsTemplate) {
    const std::string path = dir.file("no-such-folder/out.svg");
    const std::string enoent = "No such file or directory (os error 2)";
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", path}, {"base64Data", "AAAA"}})),
              "Failed to create file: " + enoent);
    EXPECT_EQ(error(call("save_text_file", Json{{"path", path}, {"content", "<svg/>"}})),
              "Failed to write file: " + enoent);
    EXPECT_EQ(error(call("save_flowchart", Json{{"path", path}, {"data", "{}"}})), "Failed to save: " + enoent);
}

TEST_F(CommandTableTest, BinaryFileGetsTheDecodedBytes) {
    const std::string path = dir.file("image.png");
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", path}, {"base64Data", "iVBORw0KGgo="}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", path}, {"base64Data", ""}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path), "");
}

TEST_F(CommandTableTest, BadBase64IsRefusedAndTouchesNothing) {
    const std::string path = dir.file("image.png");
    testing::writeAll(path, "previous");
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", path}, {"base64Data", "AA==\n"}})),
              "Failed to write file: invalid Base64 data at position 2");
    EXPECT_EQ(testing::readAll(path), "previous");
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file("new.png")}, {"base64Data", "AB CD"}})),
              "Failed to write file: invalid Base64 data at position 2");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.png")));
}

TEST_F(CommandTableTest, OpenUrlHandsOverOnlyWebAddresses) {
    const std::string url = "https://example.org/a b?q=\"x\"&y=$(rm -rf)#frag";
    EXPECT_EQ(value(call("open_url", Json{{"url", url}})), Json(nullptr));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], url);  // whole, character for character

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "/usr/bin/xterm"}) {
        const std::string text = error(call("open_url", Json{{"url", refused}}));
        EXPECT_EQ(text.rfind("Failed to open URL: ", 0), 0u) << refused;
    }
    EXPECT_EQ(error(call("open_url", Json{{"url", "file:///etc/passwd"}})),
              "Failed to open URL: refused address scheme \"file\" (only http and https addresses are opened)");
    EXPECT_EQ(opener.opened.size(), 1u);

    opener.failure = "Operation not supported";
    EXPECT_EQ(error(call("open_url", Json{{"url", "http://example.org"}})),
              "Failed to open URL: Operation not supported");
}

TEST_F(CommandTableTest, LoadReadsOnlyRegularFilesUpToTheSizeLimit) {
    const std::string fifo = dir.file("pipe.pmarch");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A file that claims to be bigger than the limit; sparse, so it costs no disk.
    const std::string huge = dir.file("huge.pmarch");
    testing::writeAll(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
    const struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {fifo, "Failed to load: not a regular file"},  // answered at once, without a writer
        {"/dev/null", "Failed to load: not a regular file"},
        {huge, "Failed to load: file is larger than 256 MiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(call("load_flowchart", Json{{"path", c.path}})), c.expected) << c.path;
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
        EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file("new.png")}, {"base64Data", c.data}})),
                  expected);
    }
    EXPECT_EQ(testing::readAll(existing), "previous");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.png")));
}

TEST_F(CommandTableTest, SavesUnderTheLongestLegalName) {
    std::string name;
    for (int i = 0; i < 81; ++i) name += "\xE6\xB5\x81";  // 81 Chinese characters, 3 bytes each
    name += ".pmarch";
    ASSERT_EQ(name.size(), 250u);
    const std::string path = dir.file(name);
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "{}"}})));
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "{\"a\":1}"}})));
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", path}})), Json("{\"a\":1}"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(CommandTableTest, SymbolicLinkLoopIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    fs::create_symlink("b.pmarch", dir.path() / "a.pmarch");
    fs::create_symlink("a.pmarch", dir.path() / "b.pmarch");
    fs::create_symlink("self.pmarch", dir.path() / "self.pmarch");
    const std::string loop = "Too many levels of symbolic links (os error 40)";
    for (const char* name : {"a.pmarch", "self.pmarch"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(error(call("save_flowchart", Json{{"path", dir.file(name)}, {"data", "{}"}})),
                  "Failed to save: " + loop);
        EXPECT_EQ(error(call("save_text_file", Json{{"path", dir.file(name)}, {"content", "x"}})),
                  "Failed to write file: " + loop);
        EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file(name)}, {"base64Data", "AAAA"}})),
                  "Failed to create file: " + loop);
        EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file(name)}})), "Failed to load: " + loop);
    }
    EXPECT_EQ(fs::read_symlink(dir.path() / "a.pmarch"), "b.pmarch");
    EXPECT_EQ(fs::read_symlink(dir.path() / "b.pmarch"), "a.pmarch");
    EXPECT_EQ(fs::read_symlink(dir.path() / "self.pmarch"), "self.pmarch");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST_F(CommandTableTest, PathWithNulIsRefused) {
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

// A name whose bytes are not UTF-8 (Latin-1 "café") reaches the page in its escaped form and every
// file command takes that form back to the same file.
TEST_F(CommandTableTest, NamesThatAreNotUtf8KeepTheirBytes) {
    const std::string path = dir.file("caf\xE9.pmarch");
    dialogs.nextAnswer = path;
    const Json chosen = value(call("open_file_dialog", Json::object()));
    ASSERT_TRUE(chosen.is_string());
    const std::string page = chosen.get<std::string>();
    EXPECT_EQ(page, "file://" + dir.path().string() + "/caf%E9.pmarch");
    EXPECT_EQ(value(call("save_file_dialog", Json{{"defaultName", "x.pmarch"}})), Json(page));

    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", page}, {"data", "{}"}})));
    EXPECT_EQ(testing::readAll(path), "{}");
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", page}})), Json("{}"));
    EXPECT_TRUE(value(call("file_fingerprint", Json{{"path", page}})).is_object());
    EXPECT_EQ(value(call("save_text_file", Json{{"path", page + ".svg"}, {"content", "<svg/>"}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path + ".svg"), "<svg/>");
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", page + ".png"}, {"base64Data", "AAEC"}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path + ".png"), std::string("\x00\x01\x02", 3));
    // No file with the replacement character in its name appeared beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST_F(CommandTableTest, MalformedEscapedPathTouchesNothing) {
    const std::string page = "file://" + dir.path().string() + "/caf%E.pmarch";
    EXPECT_EQ(error(call("save_flowchart", Json{{"path", page}, {"data", "{}"}})),
              "invalid args `path` for command `save_flowchart`: not a file path");
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", page}})),
              "invalid args `path` for command `load_flowchart`: not a file path");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(CommandTableTest, LoneSurrogateFromThePageIsSavedAsReplacementCharacter) {
    const std::string path = dir.file("label.pmarch");
    // The bridge's JSON text as JSON.stringify writes a label that holds half a surrogate pair.
    const auto message = bridge::parsePageJson(R"({"path":")" + path + R"(","data":"[\"a\ud800b\"]"})");
    ASSERT_TRUE(std::holds_alternative<Json>(message)) << std::get<std::string>(message);
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", std::get<Json>(message))));
    EXPECT_EQ(testing::readAll(path),
              "[\"a\xEF\xBF\xBD"
              "b\"]");
}

TEST_F(CommandTableTest, OpenUrlRefusesMalformedWebAddresses) {
    EXPECT_EQ(error(call("open_url", Json{{"url", "http://exa mple.org/"}})),
              "Failed to open URL: refused address (malformed host)");
    EXPECT_EQ(error(call("open_url", Json{{"url", "https://plotmarch.app/\n--new-window"}})),
              "Failed to open URL: refused address with a control character");
    EXPECT_EQ(error(call("open_url", Json{{"url", "https:///about"}})),
              "Failed to open URL: refused address (no host)");
    EXPECT_TRUE(opener.opened.empty());
}

// What another program may do to a file between the editor's read and its next save.
struct DiskChange {
    const char* name;
    void (*change)(const std::string& path);
    const char* expectedError;  // nothing: the file still matches and the save writes
};

void setMtime(const std::string& path, time_t sec, long nsec) {
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const DiskChange kDiskChanges[] = {
    {"untouched", [](const std::string&) {}, nullptr},
    // Same size and the old time put back: only the content tells.
    {"content",
     [](const std::string& path) {
         struct stat st {};
         ::stat(path.c_str(), &st);
         testing::writeAll(path, "{\"v\":2}");
         setMtime(path, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
     },
     "Failed to save: the file changed on disk"},
    {"size", [](const std::string& path) { testing::writeAll(path, "{\"v\":10}"); },
     "Failed to save: the file changed on disk"},
    {"mtime only", [](const std::string& path) { setMtime(path, 1'000'000'000, 5); },
     "Failed to save: the file changed on disk"},
    // Another file with the same bytes and time renamed into its place (what many editors do).
    {"replaced inode",
     [](const std::string& path) {
         struct stat st {};
         ::stat(path.c_str(), &st);
         const std::string other = path + ".new";
         testing::writeAll(other, testing::readAll(path));
         setMtime(other, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
         ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
     },
     "Failed to save: the file changed on disk"},
    {"deleted", [](const std::string& path) { ::unlink(path.c_str()); },
     "Failed to save: the file was deleted on disk"},
};

TEST_F(CommandTableTest, SaveWithExpectedWritesOnlyOverTheFileItWasGiven) {
    for (const auto& c : kDiskChanges) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".pmarch");
        testing::writeAll(path, "{\"v\":1}");
        const Json loaded = value(call("load_flowchart", Json{{"path", path}}));
        ASSERT_TRUE(fingerprintFromJson(loaded["fingerprint"]));
        c.change(path);
        const bool existed = std::filesystem::exists(path);
        const std::string before = existed ? testing::readAll(path) : "";

        const CommandAnswer saved =
            call("save_flowchart", Json{{"path", path}, {"data", "mine"}, {"expected", loaded["fingerprint"]}});
        if (!c.expectedError) {
            ASSERT_TRUE(savedWithFingerprint(saved)) << value(saved);
            EXPECT_EQ(testing::readAll(path), "mine");
            // The answer describes the file now on disk: the next checked save goes through.
            const Json next =
                value(call("save_flowchart",
                           Json{{"path", path}, {"data", "mine again"}, {"expected", value(saved)["fingerprint"]}}));
            EXPECT_TRUE(next.is_object()) << next;
            EXPECT_EQ(value(call("file_fingerprint", Json{{"path", path}})), next["fingerprint"]);
            continue;
        }
        EXPECT_EQ(error(saved), c.expectedError);
        // Nothing written: the other program's file (or its absence) stays, and no temporary is left.
        EXPECT_EQ(std::filesystem::exists(path), existed);
        if (existed) {
            EXPECT_EQ(testing::readAll(path), before);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().rfind(".pmarch-tmp-", 0), std::string::npos);
        }
        // Without `expected` the same save writes, as Save As does.
        EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "mine"}})));
        EXPECT_EQ(testing::readAll(path), "mine");
    }
}

TEST_F(CommandTableTest, FingerprintOfAMissingFileIsNullAndBadExpectedIsRefused) {
    EXPECT_EQ(value(call("file_fingerprint", Json{{"path", dir.file("none.pmarch")}})), Json(nullptr));
    EXPECT_EQ(error(call("file_fingerprint", Json{{"path", dir.path().string()}})),
              "Failed to load: Is a directory (os error 21)");
    const std::string path = dir.file("a.pmarch");
    testing::writeAll(path, "{}");
    for (const Json& bad : {Json("x"), Json{{"size", 2}}, Json{{"size", -1}, {"mtimeNs", "1"}}}) {
        EXPECT_EQ(error(call("save_flowchart", Json{{"path", path}, {"data", "mine"}, {"expected", bad}})),
                  "invalid args `expected` for command `save_flowchart`: not a file fingerprint");
    }
    EXPECT_EQ(testing::readAll(path), "{}");
    // Null reads as no `expected`.
    EXPECT_TRUE(
        savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "m"}, {"expected", nullptr}})));
}

TEST(Fingerprint, SurvivesTheTripThroughThePage) {
    const Fingerprint cases[] = {
        {7, 1'700'000'000, 123, 2049, 18'446'744'073'709'551'615ULL, "fnv1a64:0123456789abcdef"},
        {0, -5, 999'999'999, 0, 1, contentHash("")},
        {1, 0, 0, 1, 2, contentHash("x")},
    };
    for (const auto& fp : cases) {
        const Json json = Json::parse(fingerprintJson(fp).dump());
        EXPECT_EQ(fingerprintFromJson(json), fp) << json;
    }
    EXPECT_NE(contentHash("a"), contentHash("b"));
}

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
    EXPECT_EQ(background.jobs.size(), 5u);

    background.runAll();
    EXPECT_EQ(answers, (std::vector<std::string>{"save 1 ok", "save 2 ok", "load ok", "svg ok", "png ok"}));
    EXPECT_EQ(testing::readAll(path), "second");

    // Argument errors answer at once, without a job.
    table.call("save_flowchart", Json{{"path", path}}, record("bad args"));
    EXPECT_EQ(answers.back(), "bad args failed");
    EXPECT_TRUE(background.jobs.empty());
}

}  // namespace
}  // namespace plotmarch
