#pragma once
// Host commands that belong to the window they are called in: the question box, closing, the
// recovery copy and the start-up state.

#include <optional>
#include <string>

#include "commands/command_table.h"
#include "platform/background.h"
#include "platform/window.h"
#include "windows/recovery.h"

namespace plotmarch {

// Adds `question_dialog`, `close_window`, `write_recovery`, `discard_recovery`, `take_recovery`,
// `present_open_document` and `startup_state` for the window numbered `window` in `recovery`. The copy is read and
// written on `background`, in the order the page asked, so a large one never holds up the window.
void addWindowCommands(CommandTable& table, WindowContext& context, RecoveryFolder& recovery,
                       BackgroundRunner& background, int window);

// The document a command has just read or written successfully (for the recent-files list): its
// path's bytes.
std::optional<std::string> documentOfCommand(const std::string& command, const Json& args);

}  // namespace plotmarch
