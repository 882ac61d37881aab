/*
 * Builds the question asked before many files are opened, in Chinese or English depending on the
 * page's language tag.
 */
#include "windows/many_files.h"

#include <string>

namespace plotmarch {

QuestionRequest openManyQuestion(std::size_t count, std::string_view language) {
    const std::string n = std::to_string(count);
    // "zh", "zh-CN", "zh-Hans": any Chinese.
    const bool chinese = language == "zh" || language.substr(0, 3) == "zh-";
    if (chinese) return {"在 " + n + " 个窗口中打开 " + n + " 个文档？", "", {"打开", "取消"}};
    return {"Open " + n + " documents in " + n + " windows?", "", {"Open", "Cancel"}};
}

}  // namespace plotmarch
