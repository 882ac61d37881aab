#pragma once
// The clipboard command: `copy_image` {png (Base64), svg (text)} puts a picture on the clipboard.

#include "commands/command_table.h"
#include "platform/background.h"
#include "platform/clipboard.h"

namespace plotmarch {

void addClipboardCommands(CommandTable& table, ImageClipboard& clipboard, BackgroundRunner& background);

}  // namespace plotmarch
