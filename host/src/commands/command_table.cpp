/*
 * Builds the table of host commands the editor page calls by name: each handler decodes its
 * arguments and answers a decoding error at once. Otherwise it either shows a dialog or moves file
 * work onto the background runner, whose result is answered back on the main thread. File
 * fingerprints go to the page as JSON, with large numbers as decimal text, and come back as the
 * `expected` of a save, which fingerprintFromJson parses strictly. The dialogs, opener and runner
 * are captured by reference, so they must outlive the table.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The filter every document dialog starts from, matching the pmarch extension.
const FileFilter kDocumentFilter{"Plotmarch", {"pmarch"}};

// The optional `filters` of open_file_dialog: [{name, extensions}], the first chosen when the dialog opens.
// Missing, null or empty means the document filter alone.
Decoded<std::vector<FileFilter>> openFilters(const Json& args) {
    std::vector<FileFilter> filters;
    // Returns an empty list, which open_file_dialog turns into the document filter alone.
    if (!args.is_object() || !args.contains("filters") || args.at("filters").is_null()) return filters;
    const std::string prefix = argumentErrorPrefix("open_file_dialog", "filters");
    const Json& list = args.at("filters");
    if (!list.is_array()) return ArgumentError{prefix + "expected a list of {name, extensions}"};
    for (const Json& item : list) {
        // For example [{"name":"Images","extensions":["png","jpg"]}] passes; a missing or
        // non-string name, or a missing or empty extension list, refuses the whole argument.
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

void answerPath(const Responder& respond, const std::optional<std::string>& path) {
    // A chosen path goes back in the page's form via pathForPage; a cancelled dialog answers null.
    respond(path ? Json(pathForPage(*path)) : Json(nullptr));
}

CommandAnswer writeText(const std::string& path, const std::string& text, const std::string& prefix) {
    // Only the failure's description reaches the page, after the caller's prefix.
    if (auto error = replaceFile(path, text)) return CommandError{prefix + error->description};
    return Json(nullptr);
}

// Runs `work` on the worker and answers with its outcome back on the main thread. Failures the
// work does not expect (no memory for a big file) still answer, with `prefix`.
void answerFromBackground(BackgroundRunner& background, const Responder& respond, const std::string& prefix,
                          std::function<CommandAnswer()> work) {
    // The answer starts as null and lives on the heap: the worker fills it and the main-thread
    // completion moves it out, so it must outlive both lambdas.
    auto answer = std::make_shared<CommandAnswer>(Json(nullptr));
    background.run(
        [answer, prefix, work = std::move(work)] {
            // bad_alloc is caught before std::exception so it reads as the system's out-of-memory
            // text; any other standard exception answers with its own what() text.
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

// Reads the whole file and answers {data, fingerprint}, or an error starting with "Failed to load:
// ".
CommandAnswer readText(const std::string& path) {
    ReadResult read = readWholeFile(path);
    if (read.error) return CommandError{"Failed to load: " + *read.error};
    // A file that is not valid UTF-8 is refused rather than handed to the page as text.
    if (!isValidUtf8(read.bytes)) return CommandError{std::string("Failed to load: ") + kInvalidUtf8};
    Json answer = Json::object();
    answer["data"] = std::move(read.bytes);
    // The fingerprint goes with the data so that the next save can pass it back as `expected`.
    answer["fingerprint"] = read.fingerprint ? fingerprintJson(*read.fingerprint) : Json(nullptr);
    return answer;
}

CommandAnswer writeDocument(const std::string& path, const std::string& text,
                            const std::optional<Fingerprint>& expected) {
    WriteOutcome outcome = replaceFileChecked(path, text, expected);
    if (outcome.error) return CommandError{std::string(kSaveFailed) + outcome.error->description};
    Json answer = Json::object();
    // The new file's fingerprint is answered so that the following save can be checked against it.
    answer["fingerprint"] = outcome.fingerprint ? fingerprintJson(*outcome.fingerprint) : Json(nullptr);
    return answer;
}

CommandAnswer writeBinary(const std::string& path, const std::string& base64) {
    // Decoding comes before replaceFile, so bad Base64 returns without touching the file.
    const Base64Result decoded = decodeBase64(base64);
    if (decoded.badPosition) {
        return CommandError{"Failed to write file: invalid Base64 data at position " +
                            std::to_string(*decoded.badPosition)};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(decoded.bytes.data()), decoded.bytes.size());
    if (auto error = replaceFile(path, bytes)) {
        // The failure's stage picks the wording: a create failure says "Failed to create file",
        // any other stage "Failed to write file".
        const char* prefix =
            error->stage == FileError::Stage::Create ? "Failed to create file: " : "Failed to write file: ";
        return CommandError{prefix + error->description};
    }
    return Json(nullptr);
}

}  // namespace

// Numbers past 2^53 do not survive JavaScript, so the large ones travel as decimal text.
Json fingerprintJson(const Fingerprint& fp) {
    Json json = Json::object();
    json["size"] = fp.size;
    const std::string nanos = std::to_string(fp.mtimeNsec);
    // Nanoseconds are left-padded to nine digits: seconds 5 with nanoseconds 42 give "5000000042",
    // and seconds -1 with 500000000 give "-1500000000".
    json["mtimeNs"] = std::to_string(fp.mtimeSec) + std::string(9 - std::min<size_t>(9, nanos.size()), '0') + nanos;
    // Device and inode go as text because they may exceed 2^53; size stays a JSON number and hash
    // is passed as it is.
    json["device"] = std::to_string(fp.device);
    json["inode"] = std::to_string(fp.inode);
    json["hash"] = fp.hash;
    return json;
}

std::optional<Fingerprint> fingerprintFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // Parses 1 to 20 ASCII digits as a uint64; a step whose result no longer divides by ten back
    // to the previous value has wrapped past 2^64 and is refused.
    const auto number = [](const std::string& digits) -> std::optional<std::uint64_t> {
        if (digits.empty() || digits.size() > 20) return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (next / 10 != value) return std::nullopt;
            value = next;
        }
        return value;
    };
    const auto size = json.find("size");
    const auto mtime = text("mtimeNs");
    const auto device = text("device");
    const auto inode = text("inode");
    const auto hash = text("hash");
    // Size must be a non-negative JSON integer; the signed comparison runs only when the value is
    // not already held as unsigned.
    const bool sizeOk = size != json.end() && size->is_number_integer() &&
                        (size->is_number_unsigned() || size->get<std::int64_t>() >= 0);
    // Any missing or wrongly typed field makes the whole fingerprint nothing, which save_flowchart
    // reports as "not a file fingerprint".
    if (!sizeOk || !mtime || !device || !inode || !hash) return std::nullopt;
    // Seconds (a file may be dated before 1970) followed by exactly nine digits of nanoseconds.
    const bool negative = !mtime->empty() && (*mtime)[0] == '-';
    const std::string digits = mtime->substr(negative ? 1 : 0);
    // The last nine digits are the nanoseconds, so at least ten are needed: "-1500000000" gives a
    // minus sign, seconds 1 and nanoseconds 500000000, the reverse of fingerprintJson.
    if (digits.size() < 10) return std::nullopt;
    const auto seconds = number(digits.substr(0, digits.size() - 9));
    const auto nanos = number(digits.substr(digits.size() - 9));
    const auto dev = number(*device);
    const auto ino = number(*inode);
    if (!seconds || !nanos || !dev || !ino) return std::nullopt;
    Fingerprint fp;
    fp.size = size->get<std::uint64_t>();
    // The sign applies to the seconds only; the nanoseconds stay non-negative, as fingerprintJson
    // writes them.
    fp.mtimeSec = negative ? -static_cast<std::int64_t>(*seconds) : static_cast<std::int64_t>(*seconds);
    fp.mtimeNsec = static_cast<std::int64_t>(*nanos);
    fp.device = *dev;
    fp.inode = *ino;
    fp.hash = *hash;
    return fp;
}

std::string commandNotFound(const std::string& name) { return "Command " + name + " not found"; }

void CommandTable::add(const std::string& name, CommandHandler handler) {
    // emplace keeps an existing entry and reports false, so a second registration of a name throws
    // instead of replacing the first handler.
    if (!handlers_.emplace(name, std::move(handler)).second) {
        throw std::logic_error("host command registered twice: " + name);
    }
}

bool CommandTable::dispatch(const std::string& name, const Json& args, Responder respond) const {
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    // The responder is moved into the handler, which then owns the single call to it.
    it->second(args, std::move(respond));
    return true;
}

void CommandTable::call(const std::string& name, const Json& args, const Responder& respond) const {
    // An unknown name answers, for example, "Command foo not found".
    if (!dispatch(name, args, respond)) respond(CommandError{commandNotFound(name)});
}

CommandTable makeCommandTable(FileDialogs& dialogs, UrlOpener& opener, BackgroundRunner& background) {
    CommandTable table;

    table.add("save_flowchart", [&background](const Json& args, const Responder& respond) {
        // Path and data are decoded before `expected`, so their errors are the ones reported
        // first.
        auto decoded = arguments<FilePath, std::string>(args, "save_flowchart", {"path", "data"});
        if (!decoded.ok()) {
            respond(CommandError{decoded.error()});
            return;
        }
        // A missing or null `expected` writes whatever is on disk (Save As, a first save).
        std::optional<Fingerprint> expected;
        if (args.contains("expected") && !args.at("expected").is_null()) {
            expected = fingerprintFromJson(args.at("expected"));
            if (!expected) {
                respond(CommandError{argumentErrorPrefix("save_flowchart", "expected") + "not a file fingerprint"});
                return;
            }
        }
        // The decoded path and data are moved into the worker lambda; `decoded` is not read after
        // this.
        auto& [path, data] = decoded.value();
        answerFromBackground(background, respond, kSaveFailed,
                             [path = std::move(path.bytes), data = std::move(data), expected = std::move(expected)] {
                                 return writeDocument(path, data, expected);
                             });
    });

    table.add("file_fingerprint",
              withArguments<FilePath>("file_fingerprint", {"path"}, [&background](Responder& respond, FilePath path) {
                  answerFromBackground(background, respond, "Failed to load: ", [path = std::move(path.bytes)] {
                      const ReadResult read = fingerprintFile(path);
                      // A file that does not exist answers null rather than an error, so the page
                      // can tell a missing file from a failed read.
                      if (read.missing) return CommandAnswer(Json(nullptr));
                      if (read.error) return CommandAnswer(CommandError{"Failed to load: " + *read.error});
                      return CommandAnswer(read.fingerprint ? fingerprintJson(*read.fingerprint) : Json(nullptr));
                  });
              }));

    table.add("load_flowchart",
              withArguments<FilePath>("load_flowchart", {"path"}, [&background](Responder& respond, FilePath path) {
                  answerFromBackground(background, respond,
                                       "Failed to load: ", [path = std::move(path.bytes)] { return readText(path); });
              }));

    table.add("save_file_dialog",
              withArguments<std::string>(
                  "save_file_dialog", {"defaultName"}, [&dialogs](Responder& respond, std::string name) {
                      // The save dialog always uses the document filter; only the default name
                      // comes from the page.
                      dialogs.show({DialogKind::Save, kDocumentFilter, std::move(name), {}},
                                   [respond](const std::optional<std::string>& path) { answerPath(respond, path); });
                  }));

    table.add("open_file_dialog", [&dialogs](const Json& args, const Responder& respond) {
        auto filters = openFilters(args);
        if (!filters.ok()) {
            respond(CommandError{filters.error()});
            return;
        }
        DialogRequest request{DialogKind::Open, kDocumentFilter, std::nullopt, {}};
        // With filters [A, B, C] from the page, A is the filter shown first and B and C follow it
        // in moreFilters.
        if (!filters.value().empty()) {
            request.filter = filters.value().front();
            request.moreFilters.assign(filters.value().begin() + 1, filters.value().end());
        }
        dialogs.show(request, [respond](const std::optional<std::string>& path) { answerPath(respond, path); });
    });

    table.add("save_image_dialog",
              withArguments<std::string, std::string, std::vector<std::string>>(
                  "save_image_dialog", {"defaultName", "filterName", "extensions"},
                  [&dialogs](Responder& respond, std::string name, std::string filterName,
                             std::vector<std::string> extensions) {
                      // Unlike open_file_dialog, the filter is built from the page's name and
                      // extensions as they are given.
                      dialogs.show(
                          {DialogKind::Save, {std::move(filterName), std::move(extensions)}, std::move(name), {}},
                          [respond](const std::optional<std::string>& path) { answerPath(respond, path); });
                  }));

    table.add("save_binary_file", withArguments<FilePath, std::string>(
                                      "save_binary_file", {"path", "base64Data"},
                                      [&background](Responder& respond, FilePath path, std::string data) {
                                          // Decoding a large image is work too, so it also happens on the worker.
                                          answerFromBackground(background, respond, "Failed to write file: ",
                                                               [path = std::move(path.bytes), data = std::move(data)] {
                                                                   return writeBinary(path, data);
                                                               });
                                      }));

    table.add("save_text_file", withArguments<FilePath, std::string>(
                                    "save_text_file", {"path", "content"},
                                    [&background](Responder& respond, FilePath path, std::string content) {
                                        answerFromBackground(
                                            background, respond, "Failed to write file: ",
                                            [path = std::move(path.bytes), content = std::move(content)] {
                                                return writeText(path, content, "Failed to write file: ");
                                            });
                                    }));

    table.add("open_url",
              withArguments<std::string>("open_url", {"url"}, [&opener](Responder& respond, const std::string& url) {
                  // The address is checked before the opener sees it; a refused address is
                  // answered with its reason and nothing is opened.
                  if (auto refused = refuseNonWebAddress(url)) {
                      respond(CommandError{"Failed to open URL: " + *refused});
                  } else if (auto error = opener.open(url)) {
                      respond(CommandError{"Failed to open URL: " + *error});
                  } else {
                      // Success answers null, as every command here does when it has no value to
                      // return.
                      respond(Json(nullptr));
                  }
              }));

    return table;
}

}  // namespace plotmarch
