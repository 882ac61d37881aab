#include "windows/many_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plotmarch {
namespace {

TEST(OpenManyQuestion, SpeaksThePagesLanguage) {
    const struct {
        const char* language;
        const char* message;
        std::vector<std::string> buttons;
    } cases[] = {
        {"zh", "在 25 个窗口中打开 25 个文档？", {"打开", "取消"}},
        {"zh-CN", "在 25 个窗口中打开 25 个文档？", {"打开", "取消"}},
        {"en", "Open 25 documents in 25 windows?", {"Open", "Cancel"}},
        // Not known yet (no page has told), or a language the page does not have: English.
        {"", "Open 25 documents in 25 windows?", {"Open", "Cancel"}},
        {"zhx", "Open 25 documents in 25 windows?", {"Open", "Cancel"}},
    };
    for (const auto& c : cases) {
        const QuestionRequest question = openManyQuestion(25, c.language);
        EXPECT_EQ(question.message, c.message) << c.language;
        EXPECT_EQ(question.detail, "") << c.language;
        EXPECT_EQ(question.buttons, c.buttons) << c.language;
    }
}

}  // namespace
}  // namespace plotmarch
