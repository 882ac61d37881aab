#include "commands/command_table.h"

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "commands/files.h"
#include "commands/os_error.h"
#include "commands/text.h"

namespace plotmarch {
namespace {

// Decoding of one named argument; the first failure stops the command before any work.
struct ArgError {
    std::string text;
};

template <typename T>
T argument(const Json& args, const std::string& command, const std::string& key) {
    const std::string prefix = "invalid args `" + key + "` for command `" + command + "`: ";
    if (!args.is_object() || !args.contains(key)) {
        throw ArgError{prefix + "command " + command + " missing required key " + key};
    }
    try {
        return args.at(key).template get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw ArgError{prefix + e.what()};
    }
}

CommandHandler decoding(const std::string& command, std::function<void(const Json&, Responder&)> body) {
    return [command, body = std::move(body)](const Json& args, Responder respond) {
        try {
            body(args, respond);
        } catch (const ArgError& e) {
            respond(CommandError{e.text});
        }
    };
}

const FileFilter kDocumentFilter{"Plotmarch", {"pmarch"}};

void answerPath(Responder respond, std::optional<std::string> path) { respond(path ? Json(*path) : Json(nullptr)); }

CommandAnswer writeText(const std::string& path, const std::string& text, const std::string& prefix) {
    if (auto error = replaceFile(path, text)) return CommandError{prefix + error->description};
    return Json(nullptr);
}

// Runs `work` on the worker and answers with its outcome back on the main thread. Failures the
// work does not expect (no memory for a big file) still answer, with `prefix`.
void answerFromBackground(BackgroundRunner& background, const Responder& respond, const std::string& prefix,
                          std::function<CommandAnswer()> work) {
    auto answer = std::make_shared<CommandAnswer>(Json(nullptr));
    background.run(
        [answer, prefix, work = std::move(work)] {
            try {
                *answer = work();
            } catch (const std::bad_alloc&) {
                *answer = CommandError{prefix + describeOsError(ENOMEM)};
            } catch (const std::exception& e) {
                *answer = CommandError{prefix + e.what()};
            }
        },
        [answer, respond] { respond(std::move(*answer)); });
}

CommandAnswer readText(const std::string& path) {
    ReadResult read = readWholeFile(path);
    if (read.error) return CommandError{"Failed to load: " + *read.error};
    if (!isValidUtf8(read.bytes)) return CommandError{std::string("Failed to load: ") + kInvalidUtf8};
    return Json(std::move(read.bytes));
}

CommandAnswer writeBinary(const std::string& path, const std::string& base64) {
    const Base64Result decoded = decodeBase64(base64);
    if (decoded.badPosition) {
        return CommandError{"Failed to write file: invalid Base64 data at position " +
                            std::to_string(*decoded.badPosition)};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(decoded.bytes.data()), decoded.bytes.size());
    if (auto error = replaceFile(path, bytes)) {
        const char* prefix =
            error->stage == FileError::Stage::Create ? "Failed to create file: " : "Failed to write file: ";
        return CommandError{prefix + error->description};
    }
    return Json(nullptr);
}

}  // namespace

std::string commandNotFound(const std::string& name) { return "Command " + name + " not found"; }

void CommandTable::add(const std::string& name, CommandHandler handler) {
    if (!handlers_.emplace(name, std::move(handler)).second) {
        throw std::logic_error("host command registered twice: " + name);
    }
}

bool CommandTable::dispatch(const std::string& name, const Json& args, Responder respond) const {
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    it->second(args, std::move(respond));
    return true;
}

void CommandTable::call(const std::string& name, const Json& args, Responder respond) const {
    if (!dispatch(name, args, respond)) respond(CommandError{commandNotFound(name)});
}

CommandTable makeCommandTable(FileDialogs& dialogs, UrlOpener& opener, BackgroundRunner& background) {
    CommandTable table;

    table.add("save_flowchart", decoding("save_flowchart", [&background](const Json& args, Responder& respond) {
                  auto path = argument<std::string>(args, "save_flowchart", "path");
                  auto data = argument<std::string>(args, "save_flowchart", "data");
                  answerFromBackground(background, respond,
                                       "Failed to save: ", [path = std::move(path), data = std::move(data)] {
                                           return writeText(path, data, "Failed to save: ");
                                       });
              }));

    table.add("load_flowchart", decoding("load_flowchart", [&background](const Json& args, Responder& respond) {
                  auto path = argument<std::string>(args, "load_flowchart", "path");
                  answerFromBackground(background, respond,
                                       "Failed to load: ", [path = std::move(path)] { return readText(path); });
              }));

    table.add("save_file_dialog", decoding("save_file_dialog", [&dialogs](const Json& args, Responder& respond) {
                  const auto name = argument<std::string>(args, "save_file_dialog", "defaultName");
                  dialogs.show({DialogKind::Save, kDocumentFilter, name},
                               [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
              }));

    table.add("open_file_dialog", decoding("open_file_dialog", [&dialogs](const Json&, Responder& respond) {
                  dialogs.show({DialogKind::Open, kDocumentFilter, std::nullopt},
                               [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
              }));

    table.add("save_image_dialog", decoding("save_image_dialog", [&dialogs](const Json& args, Responder& respond) {
                  const auto name = argument<std::string>(args, "save_image_dialog", "defaultName");
                  const auto filterName = argument<std::string>(args, "save_image_dialog", "filterName");
                  const auto extensions = argument<std::vector<std::string>>(args, "save_image_dialog", "extensions");
                  dialogs.show({DialogKind::Save, {filterName, extensions}, name},
                               [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
              }));

    table.add("save_binary_file", decoding("save_binary_file", [&background](const Json& args, Responder& respond) {
                  auto path = argument<std::string>(args, "save_binary_file", "path");
                  auto data = argument<std::string>(args, "save_binary_file", "base64Data");
                  // Decoding a large image is work too, so it also happens on the worker.
                  answerFromBackground(background, respond,
                                       "Failed to write file: ", [path = std::move(path), data = std::move(data)] {
                                           return writeBinary(path, data);
                                       });
              }));

    table.add("save_text_file", decoding("save_text_file", [&background](const Json& args, Responder& respond) {
                  auto path = argument<std::string>(args, "save_text_file", "path");
                  auto content = argument<std::string>(args, "save_text_file", "content");
                  answerFromBackground(background, respond, "Failed to write file: ",
                                       [path = std::move(path), content = std::move(content)] {
                                           return writeText(path, content, "Failed to write file: ");
                                       });
              }));

    table.add("open_url", decoding("open_url", [&opener](const Json& args, Responder& respond) {
                  const auto url = argument<std::string>(args, "open_url", "url");
                  if (auto refused = refuseNonWebAddress(url)) {
                      respond(CommandError{"Failed to open URL: " + *refused});
                  } else if (auto error = opener.open(url)) {
                      respond(CommandError{"Failed to open URL: " + *error});
                  } else {
                      respond(Json(nullptr));
                  }
              }));

    return table;
}

}  // namespace plotmarch
