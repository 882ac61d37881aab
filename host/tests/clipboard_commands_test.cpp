/*
 * Tests the copy_image command that addClipboardCommands registers. The fixture wires in a
 * clipboard that records what it is given and a runner that does the work inline, then calls the
 * command through the table and collects its one answer. A good PNG and SVG pair must reach the
 * clipboard as decoded bytes and unchanged text, with a null answer. Bad Base64, non-PNG bytes,
 * non-SVG text and missing or wrongly typed arguments must each answer an error and put nothing. A
 * clipboard failure comes back as the error text.
 */
#include "commands/clipboard_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace plotmarch {
namespace {

// Records every put in order and answers at once with failure, so a test sets failure before the
// call to make the clipboard refuse.
struct FakeClipboard : ImageClipboard {
    std::vector<std::pair<std::string, std::string>> put;
    std::optional<std::string> failure;
    void putImage(std::string png, std::string svg, ClipboardAnswer answer) override {
        put.emplace_back(std::move(png), std::move(svg));
        answer(failure);
    }
};

struct InlineRunner : BackgroundRunner {
    void run(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// The eight signature bytes and a little more, as Base64.
const std::string kPngBase64 = "iVBORw0KGgoAAAANSUhEUg==";
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";

class ClipboardCommandTest : public ::testing::Test {
protected:
    FakeClipboard clipboard;
    InlineRunner background;
    CommandTable table;
    void SetUp() override { addClipboardCommands(table, clipboard, background); }

    CommandAnswer call(const Json& args) {
        // Counting the answers fails the test for a command that answers twice or never, not only
        // for one that answers wrongly.
        int answers = 0;
        CommandAnswer result = Json();
        table.call("copy_image", args, [&](CommandAnswer a) {
            ++answers;
            result = std::move(a);
        });
        EXPECT_EQ(answers, 1);
        return result;
    }
    static std::string error(const CommandAnswer& a) {
        const auto* e = std::get_if<CommandError>(&a);
        // A successful answer maps to a text that no expected error can equal, so an unexpected
        // success fails the comparison.
        return e ? e->text : "<no error>";
    }
};

TEST_F(ClipboardCommandTest, PutsThePngBytesAndTheSvgTextOnTheClipboard) {
    const CommandAnswer answer = call({{"png", kPngBase64}, {"svg", kSvg}});
    ASSERT_TRUE(std::holds_alternative<Json>(answer)) << error(answer);
    EXPECT_EQ(std::get<Json>(answer), Json(nullptr));
    ASSERT_EQ(clipboard.put.size(), 1U);
    EXPECT_EQ(clipboard.put[0].first, kPngBytes);
    EXPECT_EQ(clipboard.put[0].second, kSvg);
}

TEST_F(ClipboardCommandTest, RefusesWhatIsNotAPictureAndLeavesTheClipboardAlone) {
    struct Case {
        Json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"png", "iVBOR*w0"}, {"svg", kSvg}}, "Failed to copy image: invalid Base64 data at position 5"},
        {{{"png", "aGVsbG8gd29ybGQ="}, {"svg", kSvg}}, "Failed to copy image: the data is not a PNG picture"},
        {{{"png", ""}, {"svg", kSvg}}, "Failed to copy image: the data is not a PNG picture"},
        {{{"png", kPngBase64}, {"svg", "plain text"}}, "Failed to copy image: the text is not an SVG picture"},
        {{{"png", kPngBase64}, {"svg", "<svg>\xff</svg>"}}, "Failed to copy image: the text is not an SVG picture"},
        {{{"png", kPngBase64}}, "invalid args `svg` for command `copy_image`: "},
        {{{"png", 3}, {"svg", kSvg}}, "invalid args `png` for command `copy_image`: "},
    };
    for (const auto& c : cases) {
        // Argument errors end with the JSON library's own reason; the start is ours.
        const std::string got = error(call(c.args));
        // Dumping with the replace handler keeps the case whose SVG holds an invalid UTF-8 byte
        // from throwing while the failure message is built.
        EXPECT_EQ(got.substr(0, c.error.size()), c.error)
            << got << " for " << c.args.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    EXPECT_TRUE(clipboard.put.empty());
}

TEST_F(ClipboardCommandTest, TellsAClipboardThatCannotBeTaken) {
    clipboard.failure = "the clipboard could not be taken";
    EXPECT_EQ(error(call({{"png", kPngBase64}, {"svg", kSvg}})),
              "Failed to copy image: the clipboard could not be taken");
}

}  // namespace
}  // namespace plotmarch
