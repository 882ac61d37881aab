#include "windows/window_commands.h"

#include <chrono>
#include <vector>

#include "commands/arguments.h"

namespace plotmarch {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Json pathJson(const std::optional<std::string>& path) { return path ? Json(*path) : Json(nullptr); }

}  // namespace

void addWindowCommands(CommandTable& table, WindowContext& context, RecoveryFolder& recovery, int window) {
    table.add(
        "question_dialog",
        withArguments<std::string, std::string, std::vector<std::string>>(
            "question_dialog", {"message", "detail", "buttons"},
            [&context](Responder& respond, std::string message, std::string detail, std::vector<std::string> buttons) {
                if (buttons.empty()) {
                    respond(CommandError{argumentErrorPrefix("question_dialog", "buttons") +
                                         "at least one button is needed"});
                    return;
                }
                const QuestionRequest request{std::move(message), std::move(detail), std::move(buttons)};
                context.askQuestion(
                    request, [respond](std::optional<int> chosen) { respond(chosen ? Json(*chosen) : Json(nullptr)); });
            }));

    table.add("close_window", [&context, &recovery, window](const Json&, const Responder& respond) {
        recovery.discard(window);
        respond(Json(nullptr));
        context.closeWindow();
    });

    table.add("write_recovery",
              withArguments<std::string, std::optional<std::string>>(
                  "write_recovery", {"data", "path"},
                  [&recovery, window](Responder& respond, std::string data, std::optional<std::string> path) {
                      RecoveryCopy copy;
                      copy.data = std::move(data);
                      copy.path = std::move(path);
                      copy.time = nowMs();
                      if (auto error = recovery.write(window, copy)) {
                          respond(CommandError{"Failed to write the recovery copy: " + *error});
                      } else {
                          respond(Json(nullptr));
                      }
                  }));

    table.add("discard_recovery", [&recovery, window](const Json&, const Responder& respond) {
        recovery.discard(window);
        respond(Json(nullptr));
    });

    table.add("take_recovery", [&recovery, window](const Json&, const Responder& respond) {
        const auto copy = recovery.take(window);
        if (!copy) {
            respond(Json(nullptr));
            return;
        }
        Json answer = Json::object();
        answer["data"] = copy->data;
        answer["path"] = pathJson(copy->path);
        answer["time"] = copy->time;
        respond(std::move(answer));
    });

    table.add("startup_state", [&context](const Json&, const Responder& respond) {
        const StartupState state = context.takeStartupState();
        Json answer = Json::object();
        answer["file"] = pathJson(state.file);
        answer["crashed"] = state.crashed;
        respond(std::move(answer));
    });
}

std::optional<std::string> documentOfCommand(const std::string& command, const Json& args) {
    if (command != "save_flowchart" && command != "load_flowchart") return std::nullopt;
    if (!args.is_object()) return std::nullopt;
    const auto path = args.find("path");
    if (path == args.end() || !path->is_string()) return std::nullopt;
    return path->get<std::string>();
}

}  // namespace plotmarch
