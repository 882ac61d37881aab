#pragma once
// The host commands the editor page calls by name, with a JSON object of arguments and exactly
// one answer: a JSON value or an error text.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "commands/files.h"
#include "platform/background.h"
#include "platform/dialogs.h"

namespace plotmarch {

using Json = nlohmann::ordered_json;

struct CommandError {
    std::string text;
};
using CommandAnswer = std::variant<Json, CommandError>;
using Responder = std::function<void(CommandAnswer)>;
using CommandHandler = std::function<void(const Json& args, Responder respond)>;

class CommandTable {
public:
    // Registering one name twice is a programming error.
    void add(const std::string& name, CommandHandler handler);

    // Runs the named command; `respond` is called exactly once, now or when a dialog closes.
    // Returns false, without calling `respond`, for a name that is not in the table.
    bool dispatch(const std::string& name, const Json& args, Responder respond) const;

    // The same, answering an unknown name with the channel's own "not found" text.
    void call(const std::string& name, const Json& args, const Responder& respond) const;

private:
    std::map<std::string, CommandHandler> handlers_;
};

// The editor's file, dialog and link commands, wired to the given dialogs and link opener. File reads and writes
// run on `background`; their answers come back on the main thread.
CommandTable makeCommandTable(FileDialogs& dialogs, UrlOpener& opener, BackgroundRunner& background);

std::string commandNotFound(const std::string& name);

inline constexpr const char* kSaveFailed = "Failed to save: ";

// A file's fingerprint as the page receives it and gives it back as `expected`; nothing for a value
// that is not one.
Json fingerprintJson(const Fingerprint& fp);
std::optional<Fingerprint> fingerprintFromJson(const Json& json);

}  // namespace plotmarch
