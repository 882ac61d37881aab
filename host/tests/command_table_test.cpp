#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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

class CommandTableTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    FakeOpener opener;
    CommandTable table = makeCommandTable(dialogs, opener);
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

TEST_F(CommandTableTest, SaveThenLoadRoundTripsTextUnchanged) {
    const std::string path = dir.file("flow.pmarch");
    const std::string text = "{\n  \"nodes\": [\"\xE4\xB8\xAD\xE6\x96\x87\", \"\\u0000\"],\r\n  \"edges\": []\n}";
    EXPECT_EQ(value(call("save_flowchart", Json{{"path", path}, {"data", text}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path), text);
    EXPECT_EQ(value(call("load_flowchart", Json{{"path", path}})), Json(text));
}

TEST_F(CommandTableTest, LoadAnswersEmptyTextBomAndErrors) {
    testing::writeAll(dir.file("empty"), "");
    testing::writeAll(dir.file("bom"), "\xEF\xBB\xBF{}");
    testing::writeAll(dir.file("latin1"), "caf\xE9");
    EXPECT_EQ(value(call("load_flowchart", Json{{"path", dir.file("empty")}})), Json(""));
    EXPECT_EQ(value(call("load_flowchart", Json{{"path", dir.file("bom")}})), Json("\xEF\xBB\xBF{}"));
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

}  // namespace
}  // namespace plotmarch
