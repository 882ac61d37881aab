#pragma once
// Many files in one start or hand-over: each window has a web process of its own, and hundreds at
// once can use up the memory (taking every window with edits with them), so past a limit the user
// is asked first, in the language the pages speak.

#include <cstddef>
#include <string_view>

#include "platform/window.h"

namespace plotmarch {

// More files than this in one start or hand-over are opened only after the user agrees.
inline constexpr std::size_t kFilesWithoutAsking = 20;

// "Open N documents in N windows?" with Open (index 0) and Cancel (index 1), in Chinese when the
// page's language (its `<html lang>`) is Chinese, otherwise in English.
QuestionRequest openManyQuestion(std::size_t count, std::string_view language);

}  // namespace plotmarch
