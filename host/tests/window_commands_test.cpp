/*
 * Tests the window command handlers that addWindowCommands registers in a CommandTable, calling
 * them by name with JSON arguments and collecting each answer in order. A fake window records
 * questions, closes and presented paths, and a queued runner holds each work and done pair until
 * runAll. Because of that queue, a test can check what exists before the worker runs and what
 * exists after it. Each fixture gets its own temporary recovery folder and a window number opened
 * in it. The tests cover question dialogs, argument checks, the recovery copy's life cycle,
 * start-up state, paths that are not UTF-8, and documentOfCommand.
 */
#include "windows/window_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "test_dir.h"

namespace plotmarch {
namespace {

// Keeps only the latest answer callback, so a second askQuestion replaces the first one's pending
// answer.
struct FakeWindow : WindowContext {
    std::vector<QuestionRequest> asked;
    QuestionAnswer pending;
    int closes = 0;
    // Starts with a file and crashed set to true; takeStartupState swaps in a default state, so a
    // second take yields no file and false.
    StartupState startup{std::string("/docs/a.pmarch"), true};
    void askQuestion(const QuestionRequest& request, QuestionAnswer answer) override {
        asked.push_back(request);
        pending = std::move(answer);
    }
    void closeWindow() override { ++closes; }
    StartupState takeStartupState() override { return std::exchange(startup, StartupState{}); }
    std::vector<std::string> presented;
    // Records every path, but reports success only for "/docs/open.pmarch", as if only that
    // document were open in another window.
    bool presentOtherWindowWith(const std::string& path) override {
        presented.push_back(path);
        return path == "/docs/open.pmarch";
    }
};

// Runs each job when told, as the worker thread would later.
struct QueuedRunner : BackgroundRunner {
    // Each entry pairs the job's work with the callback to run once that work has finished.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
    void run(std::function<void()> work, std::function<void()> done) override {
        jobs.emplace_back(std::move(work), std::move(done));
    }
    void runAll() {
        // The queue is swapped out for an empty one before the loop, so a job queued during this
        // loop waits for the next runAll instead of being added to the vector being walked.
        for (auto& [work, done] : std::exchange(jobs, {})) {
            work();
            done();
        }
    }
};

class WindowCommandsTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    FakeWindow window;
    QueuedRunner background;
    // Members are built in declaration order: tmp must exist before folder uses its path, and
    // number is taken from folder.openWindow(), so folder must stay above it.
    RecoveryFolder folder{(tmp.path() / "recovery").string(), 100, 1 << 20};
    int number = folder.openWindow();
    CommandTable table;
    // Commands are registered only once every member is built, and they are bound to this
    // fixture's window, folder, runner and window number.
    void SetUp() override { addWindowCommands(table, window, folder, background, number); }

    std::vector<CommandAnswer> answers;
    // Drains the worker queue straight after the call, so answers from background jobs are already
    // in answers when call returns; tests that need the state before the worker runs call
    // table.call directly.
    void call(const std::string& name, const Json& args) {
        table.call(name, args, [this](CommandAnswer a) { answers.push_back(std::move(a)); });
        background.runAll();
    }
    // An error answer becomes the string "<error: text>", so one Json comparison checks both kinds
    // of answer.
    Json lastValue() {
        EXPECT_FALSE(answers.empty());
        const auto* v = std::get_if<Json>(&answers.back());
        return v ? *v : Json("<error: " + std::get<CommandError>(answers.back()).text + ">");
    }
};

// No answer exists until the box's callback fires; choosing index 2 answers Json(2), and a
// dismissal (nullopt) answers null.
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

// Each message must match exactly, including the JSON library's type_error text; afterwards,
// neither a question nor a recovery file may exist.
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
    // A number where text is expected fails before any write is queued, which is why no copy file
    // appears.
    call("write_recovery", {{"data", 5}, {"path", nullptr}});
    EXPECT_EQ(std::get<CommandError>(answers.back()).text,
              "invalid args `data` for command `write_recovery`: [json.exception.type_error.302] type must be string, "
              "but is number");
    EXPECT_TRUE(window.asked.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf(number)));
}

// A take before any write answers null; after a write, it gives the data, the path, a time in
// milliseconds since the epoch (above 1600000000000) and a null fingerprint when none was sent.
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
    EXPECT_EQ(taken["fingerprint"], Json(nullptr));
    call("discard_recovery", Json::object());
    call("take_recovery", Json::object());
    EXPECT_EQ(lastValue(), Json(nullptr));

    call("write_recovery", {{"data", "again"}, {"path", nullptr}});
    ASSERT_TRUE(std::filesystem::exists(folder.pathOf(number)));
    // Closing the window also deletes its recovery copy, checked by the missing file below.
    call("close_window", Json::object());
    EXPECT_EQ(lastValue(), Json(nullptr));
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf(number)));
}

TEST_F(WindowCommandsTest, CopiesAreReadAndWrittenOnTheWorkerAndKeepTheFilesFingerprint) {
    const Json fingerprint = {{"size", 2},
                              {"mtimeNs", "1700000000000000001"},
                              {"device", "2049"},
                              {"inode", "7"},
                              {"hash", "fnv1a64:0000000000000001"}};
    table.call("write_recovery", {{"data", "doc"}, {"path", "/d/x.pmarch"}, {"fingerprint", fingerprint}},
               [this](CommandAnswer a) { answers.push_back(std::move(a)); });
    table.call("take_recovery", Json::object(), [this](CommandAnswer a) { answers.push_back(std::move(a)); });
    // Neither answer has arrived and no file exists yet, which shows that both the write and the
    // take run on the worker.
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.pathOf(number)));
    background.runAll();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(lastValue()["fingerprint"], fingerprint);

    // A copy that cannot be written says why.
    std::filesystem::remove(folder.pathOf(number));
    // A directory in the copy's place makes the write fail; Windows wording varies, so only the
    // prefix and " (os error " are checked there.
    std::filesystem::create_directory(folder.pathOf(number));
    call("write_recovery", {{"data", "doc"}, {"path", nullptr}});
#ifdef _WIN32
    const std::string error = lastValue().get<std::string>();
    EXPECT_EQ(error.rfind("<error: Failed to write the recovery copy: ", 0), 0u) << error;
    EXPECT_NE(error.find(" (os error "), std::string::npos) << error;
#else
    EXPECT_EQ(lastValue(), Json("<error: Failed to write the recovery copy: Is a directory (os error 21)>"));
#endif
}

TEST_F(WindowCommandsTest, AFileOpenInAnotherWindowIsPresentedThere) {
    call("present_open_document", {{"path", "/docs/open.pmarch"}});
    EXPECT_EQ(lastValue(), Json(true));
    call("present_open_document", {{"path", "/docs/other.pmarch"}});
    EXPECT_EQ(lastValue(), Json(false));
    EXPECT_EQ(window.presented, (std::vector<std::string>{"/docs/open.pmarch", "/docs/other.pmarch"}));
}

// A start-up file named in bytes that are not UTF-8 goes to the page escaped, and the page's form
// comes back as the same bytes wherever the window compares or lists documents.
TEST_F(WindowCommandsTest, PathsThatAreNotUtf8GoEscapedAndComeBackAsBytes) {
    window.startup.file = "/docs/caf\xE9.pmarch";
    call("startup_state", Json::object());
    EXPECT_EQ(lastValue()["file"], Json("file:///docs/caf%E9.pmarch"));
    call("present_open_document", {{"path", "file:///docs/caf%E9.pmarch"}});
    EXPECT_EQ(window.presented.back(), "/docs/caf\xE9.pmarch");
    // documentOfCommand also turns the escaped URL back into the raw bytes, so checks on which
    // document a command touches see the same path as the window.
    EXPECT_EQ(documentOfCommand("load_flowchart", {{"path", "file:///docs/caf%E9.pmarch"}}), "/docs/caf\xE9.pmarch");
    // The recovery copy keeps the page's form, which is what the page restores.
    call("write_recovery", {{"data", "doc"}, {"path", "file:///docs/caf%E9.pmarch"}});
    call("take_recovery", Json::object());
    EXPECT_EQ(lastValue()["path"], Json("file:///docs/caf%E9.pmarch"));
}

TEST_F(WindowCommandsTest, StartupStateIsGivenOnce) {
    call("startup_state", Json::object());
    EXPECT_EQ(lastValue(), (Json{{"file", "/docs/a.pmarch"}, {"crashed", true}}));
    call("startup_state", Json::object());
    EXPECT_EQ(lastValue(), (Json{{"file", nullptr}, {"crashed", false}}));
}

// Only save_flowchart and load_flowchart name a document; other commands, and a path that is not a
// string, give nullopt.
TEST(DocumentOfCommand, OnlyDocumentReadsAndWrites) {
    EXPECT_EQ(documentOfCommand("save_flowchart", {{"path", "/a.pmarch"}, {"data", ""}}), "/a.pmarch");
    EXPECT_EQ(documentOfCommand("load_flowchart", {{"path", "/b.pmarch"}}), "/b.pmarch");
    EXPECT_EQ(documentOfCommand("save_text_file", {{"path", "/a.svg"}}), std::nullopt);
    EXPECT_EQ(documentOfCommand("load_flowchart", {{"path", 3}}), std::nullopt);
}

}  // namespace
}  // namespace plotmarch
