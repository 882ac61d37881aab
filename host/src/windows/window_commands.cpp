/*
 * Registers the host commands that act on one window, each bound to that window's number in the
 * recovery folder. Writing, discarding and taking the recovery copy go through answerLater: the
 * work runs on the background runner, and the answer is handed to the responder back on the main
 * thread. close_window discards the file directly on the main thread instead. documentOfCommand
 * stands apart: it picks out the document path from a save or load command's arguments, leaving
 * the check that the command succeeded to its caller.
 */
#include "windows/window_commands.h"

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "commands/arguments.h"

namespace plotmarch {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    // Uses the system clock in milliseconds since the epoch, the unit RecoveryCopy.time is kept
    // in.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A path the host found (bytes) in the form the page carries.
Json pathJson(const std::optional<std::string>& path) { return path ? Json(pathForPage(*path)) : Json(nullptr); }

// Runs `work` on the worker and answers what it gave, back on the main thread.
void answerLater(BackgroundRunner& background, const Responder& respond, std::function<CommandAnswer()> work) {
    // The work and the reply run on different threads and share the answer through this pointer.
    // It starts as a null answer, which is what the reply sends if the work leaves it unchanged.
    auto answer = std::make_shared<CommandAnswer>(Json(nullptr));
    background.run(
        [answer, work = std::move(work)] {
            // An exception from the work becomes an error answer carrying its message, so the
            // reply still goes out.
            try {
                *answer = work();
            } catch (const std::exception& e) {
                *answer = CommandError{std::string("Failed to read the recovery copy: ") + e.what()};
            }
        },
        [answer, respond] { respond(std::move(*answer)); });
}

}  // namespace

void addWindowCommands(CommandTable& table, WindowContext& context, RecoveryFolder& recovery,
                       BackgroundRunner& background, int window) {
    table.add(
        "question_dialog",
        withArguments<std::string, std::string, std::vector<std::string>>(
            "question_dialog", {"message", "detail", "buttons"},
            [&context](Responder& respond, std::string message, std::string detail, std::vector<std::string> buttons) {
                // A question with no buttons is refused before any box is shown. The error uses
                // the same prefix as other argument errors, naming buttons.
                if (buttons.empty()) {
                    respond(CommandError{argumentErrorPrefix("question_dialog", "buttons") +
                                         "at least one button is needed"});
                    return;
                }
                const QuestionRequest request{std::move(message), std::move(detail), std::move(buttons)};
                // The responder is copied into the callback, so the answer can come when the box
                // closes: the chosen button's index, or null when there is no choice.
                context.askQuestion(
                    request, [respond](std::optional<int> chosen) { respond(chosen ? Json(*chosen) : Json(nullptr)); });
            }));

    // Cheap, so done at once; the page sends it only after its own copy commands have been answered.
    table.add("close_window", [&context, &recovery, window](const Json&, const Responder& respond) {
        // The window's file is removed before the window closes, so the closing window leaves no
        // copy behind to be offered as an orphan.
        recovery.discard(window);
        respond(Json(nullptr));
        context.closeWindow();
    });

    table.add("write_recovery", [&recovery, &background, window](const Json& args, const Responder& respond) {
        // data must be text; path may be text or null.
        auto decoded = arguments<std::string, std::optional<std::string>>(args, "write_recovery", {"data", "path"});
        if (!decoded.ok()) {
            respond(CommandError{decoded.error()});
            return;
        }
        RecoveryCopy copy;
        copy.data = std::move(std::get<0>(decoded.value()));
        copy.path = std::move(std::get<1>(decoded.value()));
        // The copy is stamped on the main thread when the command arrives, not when the worker
        // gets to it.
        copy.time = nowMs();
        // The file's fingerprint travels with the copy, so a restore can tell whether the file moved on.
        if (args.contains("fingerprint") && fingerprintFromJson(args.at("fingerprint"))) {
            copy.fingerprint = args.at("fingerprint").dump();
        }
        // The copy moves into the job, so the worker owns it. The folder is captured by reference,
        // so it must outlive every job queued for it.
        answerLater(background, respond, [&recovery, window, copy = std::move(copy)]() -> CommandAnswer {
            if (auto error = recovery.write(window, copy)) {
                return CommandError{"Failed to write the recovery copy: " + *error};
            }
            return Json(nullptr);
        });
    });

    table.add("discard_recovery", [&recovery, &background, window](const Json&, const Responder& respond) {
        answerLater(background, respond, [&recovery, window]() -> CommandAnswer {
            recovery.discard(window);
            return Json(nullptr);
        });
    });

    table.add("take_recovery", [&recovery, &background, window](const Json&, const Responder& respond) {
        answerLater(background, respond, [&recovery, window]() -> CommandAnswer {
            const TakenCopy taken = recovery.take(window);
            // Copies set aside are told even when there is nothing to offer.
            if (!taken.copy && taken.setAside.empty()) return Json(nullptr);
            Json answer = Json::object();
            if (taken.copy) {
                answer["data"] = taken.copy->data;
                // Kept as the page sent it.
                answer["path"] = taken.copy->path ? Json(*taken.copy->path) : Json(nullptr);
                answer["time"] = taken.copy->time;
                // An empty fingerprint gives null. Parsing with exceptions turned off gives
                // nlohmann's discarded value for unreadable text instead of throwing.
                answer["fingerprint"] = taken.copy->fingerprint.empty()
                                            ? Json(nullptr)
                                            : Json::parse(taken.copy->fingerprint, nullptr, false);
            }
            Json setAside = Json::array();
            // Paths set aside are turned into the page's form; the copy's own path was stored as
            // the page sent it, so it is not converted.
            for (const auto& path : taken.setAside) setAside.push_back(pathForPage(path));
            answer["setAside"] = std::move(setAside);
            return answer;
        });
    });

    table.add("present_open_document",
              withArguments<FilePath>("present_open_document", {"path"},
                                      [&context](Responder& respond, const FilePath& path) {
                                          respond(Json(context.presentOtherWindowWith(path.bytes)));
                                      }));

    table.add("startup_state", [&context](const Json&, const Responder& respond) {
        const StartupState state = context.takeStartupState();
        Json answer = Json::object();
        // The file is null when the start-up state has none.
        answer["file"] = pathJson(state.file);
        answer["crashed"] = state.crashed;
        respond(std::move(answer));
    });
}

std::optional<std::string> documentOfCommand(const std::string& command, const Json& args) {
    // Only these two commands name a document. Any other command, arguments that are not an
    // object, or a missing or non-text path give nothing.
    if (command != "save_flowchart" && command != "load_flowchart") return std::nullopt;
    if (!args.is_object()) return std::nullopt;
    const auto path = args.find("path");
    if (path == args.end() || !path->is_string()) return std::nullopt;
    return pathFromPage(path->get<std::string>());
}

}  // namespace plotmarch
