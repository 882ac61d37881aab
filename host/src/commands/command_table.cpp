#include "commands/command_table.h"

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "commands/arguments.h"
#include "commands/files.h"
#include "commands/os_error.h"
#include "commands/text.h"

namespace plotmarch {
namespace {

const FileFilter kDocumentFilter{"Plotmarch", {"pmarch"}};

// The optional `filters` of open_file_dialog: [{name, extensions}], the first chosen when the dialog opens.
// Missing, null or empty means the document filter alone.
Decoded<std::vector<FileFilter>> openFilters(const Json& args) {
    std::vector<FileFilter> filters;
    if (!args.is_object() || !args.contains("filters") || args.at("filters").is_null()) return filters;
    const std::string prefix = argumentErrorPrefix("open_file_dialog", "filters");
    const Json& list = args.at("filters");
    if (!list.is_array()) return ArgumentError{prefix + "expected a list of {name, extensions}"};
    for (const Json& item : list) {
        if (!item.is_object() || !item.contains("name") || !item.at("name").is_string() ||
            !item.contains("extensions") || !item.at("extensions").is_array() || item.at("extensions").empty()) {
            return ArgumentError{prefix + "each filter needs a name and a non-empty list of extensions"};
        }
        FileFilter filter{item.at("name").get<std::string>(), {}};
        for (const Json& ext : item.at("extensions")) {
            // A pattern is made of each extension: no dots, slashes or wildcards of its own.
            if (!ext.is_string() || ext.get<std::string>().empty() ||
                ext.get<std::string>().find_first_of("./\\*?[") != std::string::npos) {
                return ArgumentError{prefix +
                                     "an extension must be a non-empty name without \".\", \"/\" or wildcards"};
            }
            filter.extensions.push_back(ext.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

void answerPath(const Responder& respond, std::optional<std::string> path) {
    respond(path ? Json(*path) : Json(nullptr));
}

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

void CommandTable::call(const std::string& name, const Json& args, const Responder& respond) const {
    if (!dispatch(name, args, respond)) respond(CommandError{commandNotFound(name)});
}

CommandTable makeCommandTable(FileDialogs& dialogs, UrlOpener& opener, BackgroundRunner& background) {
    CommandTable table;

    table.add(
        "save_flowchart",
        withArguments<std::string, std::string>(
            "save_flowchart", {"path", "data"}, [&background](Responder& respond, std::string path, std::string data) {
                answerFromBackground(background, respond,
                                     "Failed to save: ", [path = std::move(path), data = std::move(data)] {
                                         return writeText(path, data, "Failed to save: ");
                                     });
            }));

    table.add(
        "load_flowchart",
        withArguments<std::string>("load_flowchart", {"path"}, [&background](Responder& respond, std::string path) {
            answerFromBackground(background, respond,
                                 "Failed to load: ", [path = std::move(path)] { return readText(path); });
        }));

    table.add("save_file_dialog",
              withArguments<std::string>(
                  "save_file_dialog", {"defaultName"}, [&dialogs](Responder& respond, std::string name) {
                      dialogs.show(
                          {DialogKind::Save, kDocumentFilter, std::move(name), {}},
                          [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
                  }));

    table.add("open_file_dialog", [&dialogs](const Json& args, const Responder& respond) {
        auto filters = openFilters(args);
        if (!filters.ok()) {
            respond(CommandError{filters.error()});
            return;
        }
        DialogRequest request{DialogKind::Open, kDocumentFilter, std::nullopt, {}};
        if (!filters.value().empty()) {
            request.filter = filters.value().front();
            request.moreFilters.assign(filters.value().begin() + 1, filters.value().end());
        }
        dialogs.show(request, [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
    });

    table.add("save_image_dialog",
              withArguments<std::string, std::string, std::vector<std::string>>(
                  "save_image_dialog", {"defaultName", "filterName", "extensions"},
                  [&dialogs](Responder& respond, std::string name, std::string filterName,
                             std::vector<std::string> extensions) {
                      dialogs.show(
                          {DialogKind::Save, {std::move(filterName), std::move(extensions)}, std::move(name), {}},
                          [respond](std::optional<std::string> path) { answerPath(respond, std::move(path)); });
                  }));

    table.add("save_binary_file", withArguments<std::string, std::string>(
                                      "save_binary_file", {"path", "base64Data"},
                                      [&background](Responder& respond, std::string path, std::string data) {
                                          // Decoding a large image is work too, so it also happens on the worker.
                                          answerFromBackground(background, respond, "Failed to write file: ",
                                                               [path = std::move(path), data = std::move(data)] {
                                                                   return writeBinary(path, data);
                                                               });
                                      }));

    table.add("save_text_file", withArguments<std::string, std::string>(
                                    "save_text_file", {"path", "content"},
                                    [&background](Responder& respond, std::string path, std::string content) {
                                        answerFromBackground(background, respond, "Failed to write file: ",
                                                             [path = std::move(path), content = std::move(content)] {
                                                                 return writeText(path, content,
                                                                                  "Failed to write file: ");
                                                             });
                                    }));

    table.add("open_url",
              withArguments<std::string>("open_url", {"url"}, [&opener](Responder& respond, const std::string& url) {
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
