#include "windows/window_commands.h"

#include <gtest/gtest.h>

#include "test_dir.h"

namespace plotmarch {
namespace {

struct FakeWindow : WindowContext {
    std::vector<QuestionRequest> asked;
    QuestionAnswer pending;
    int closes = 0;
    StartupState startup{std::string("/docs/a.pmarch"), true};
    void askQuestion(const QuestionRequest& request, QuestionAnswer answer) override {
        asked.push_back(request);
        pending = std::move(answer);
    }
    void closeWindow() override { ++closes; }
    StartupState takeStartupState() override { return std::exchange(startup, StartupState{}); }
};

class WindowCommandsTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    FakeWindow window;
    RecoveryFolder folder{(tmp.path() / "recovery").string(), 100, [](long) { return true; }};
    int number = folder.openWindow();
    CommandTable table;
    void SetUp() override { addWindowCommands(table, window, folder, number); }

    std::vector<CommandAnswer> answers;
    void call(const std::string& name, const Json& args) {
        table.call(name, args, [this](CommandAnswer a) { answers.push_back(std::move(a)); });
    }
    Json lastValue() {
        EXPECT_FALSE(answers.empty());
        const auto* v = std::get_if<Json>(&answers.back());
        return v ? *v : Json("<error: " + std::get<CommandError>(answers.back()).text + ">");
    }
};

TEST_F(WindowCommandsTest, QuestionAnswersTheChosenIndexOrNull) {
    call("question_dialog",
         {{"message", "Save changes?"}, {"detail", ""}, {"buttons", {"Save", "Don't Save", "Cancel"}}});
    ASSERT_EQ(window.asked.size(), 1u);
    EXPECT_EQ(window.asked[0].buttons[1], "Don't Save");
    EXPECT_TRUE(answers.empty());  // answered when the box closes
    window.pending(2);
    EXPECT_EQ(lastValue(), Json(2));
    call("question_dialog", {{"message", "m"}, {"detail", "d"}, {"buttons", {"OK"}}});
    window.pending(std::nullopt);
    EXPECT_EQ(lastValue(), Json(nullptr));
}

TEST_F(WindowCommandsTest, BadArgumentsAreRefusedBeforeAnythingShows) {
    const struct {
        Json args;
        const char* error;
    } cases[] = {
        {Json{{"detail", ""}, {"buttons", {"OK"}}},
         "invalid args `message` for command `question_dialog`: command question_dialog missing required key message"},
        {Json{{"message", "m"}, {"detail", ""}, {"buttons", {"OK", 3}}},
         "invalid args `buttons` for command `question_dialog`: [json.exception.type_error.302] type must be string, "
         "but is number"},
        {Json{{"message", "m"}, {"detail", ""}, {"buttons", Json::array()}},
         "invalid args `buttons` for command `question_dialog`: at least one button is needed"},
    };
    for (const auto& c : cases) {
        answers.clear();
        call("question_dialog", c.args);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(std::get<CommandError>(answers[0]).text, c.error);
    }
    call("write_recovery", {{"data", 5}, {"path", nullptr}});
    EXPECT_EQ(std::get<CommandError>(answers.back()).text,
              "invalid args `data` for command `write_recovery`: [json.exception.type_error.302] type must be string, "
              "but is number");
    EXPECT_TRUE(window.asked.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf(number)));
}

TEST_F(WindowCommandsTest, RecoveryRoundTripAndCloseRemovesIt) {
    call("take_recovery", Json::object());
    EXPECT_EQ(lastValue(), Json(nullptr));
    call("write_recovery", {{"data", "doc text"}, {"path", "/d/x.pmarch"}});
    EXPECT_EQ(lastValue(), Json(nullptr));
    call("take_recovery", Json::object());
    const Json taken = lastValue();
    EXPECT_EQ(taken["data"], "doc text");
    EXPECT_EQ(taken["path"], "/d/x.pmarch");
    EXPECT_GT(taken["time"].get<std::int64_t>(), 1600000000000);
    call("discard_recovery", Json::object());
    call("take_recovery", Json::object());
    EXPECT_EQ(lastValue(), Json(nullptr));

    call("write_recovery", {{"data", "again"}, {"path", nullptr}});
    ASSERT_TRUE(std::filesystem::exists(folder.pathOf(number)));
    call("close_window", Json::object());
    EXPECT_EQ(lastValue(), Json(nullptr));
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf(number)));
}

TEST_F(WindowCommandsTest, StartupStateIsGivenOnce) {
    call("startup_state", Json::object());
    EXPECT_EQ(lastValue(), (Json{{"file", "/docs/a.pmarch"}, {"crashed", true}}));
    call("startup_state", Json::object());
    EXPECT_EQ(lastValue(), (Json{{"file", nullptr}, {"crashed", false}}));
}

TEST(DocumentOfCommand, OnlyDocumentReadsAndWrites) {
    EXPECT_EQ(documentOfCommand("save_flowchart", {{"path", "/a.pmarch"}, {"data", ""}}), "/a.pmarch");
    EXPECT_EQ(documentOfCommand("load_flowchart", {{"path", "/b.pmarch"}}), "/b.pmarch");
    EXPECT_EQ(documentOfCommand("save_text_file", {{"path", "/a.svg"}}), std::nullopt);
    EXPECT_EQ(documentOfCommand("load_flowchart", {{"path", 3}}), std::nullopt);
}

}  // namespace
}  // namespace plotmarch
