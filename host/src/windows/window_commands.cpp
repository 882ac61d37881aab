#include "windows/window_commands.h"

#include <chrono>
#include <vector>

namespace plotmarch {
namespace {

struct ArgError {
    std::string text;
};

std::string argPrefix(const std::string& command, const std::string& key) {
    return "invalid args `" + key + "` for command `" + command + "`: ";
}

// Worded like the other commands' argument errors.
template <typename T>
T argument(const Json& args, const std::string& command, const std::string& key) {
    if (!args.is_object() || !args.contains(key)) {
        throw ArgError{argPrefix(command, key) + "command " + command + " missing required key " + key};
    }
    try {
        return args.at(key).template get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw ArgError{argPrefix(command, key) + e.what()};
    }
}

// A text or null; a missing key reads as null.
std::optional<std::string> optionalText(const Json& args, const std::string& command, const std::string& key) {
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return std::nullopt;
    return argument<std::string>(args, command, key);
}

CommandHandler decoding(std::function<void(const Json&, Responder&)> body) {
    return [body = std::move(body)](const Json& args, Responder respond) {
        try {
            body(args, respond);
        } catch (const ArgError& e) {
            respond(CommandError{e.text});
        }
    };
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Json pathJson(const std::optional<std::string>& path) { return path ? Json(*path) : Json(nullptr); }

}  // namespace

void addWindowCommands(CommandTable& table, WindowContext& context, RecoveryFolder& recovery, int window) {
    table.add("question_dialog", decoding([&context](const Json& args, Responder& respond) {
                  QuestionRequest request;
                  request.message = argument<std::string>(args, "question_dialog", "message");
                  request.detail = argument<std::string>(args, "question_dialog", "detail");
                  request.buttons = argument<std::vector<std::string>>(args, "question_dialog", "buttons");
                  if (request.buttons.empty()) {
                      throw ArgError{argPrefix("question_dialog", "buttons") + "at least one button is needed"};
                  }
                  context.askQuestion(request, [respond](std::optional<int> chosen) {
                      respond(chosen ? Json(*chosen) : Json(nullptr));
                  });
              }));

    table.add("close_window", [&context, &recovery, window](const Json&, Responder respond) {
        recovery.discard(window);
        respond(Json(nullptr));
        context.closeWindow();
    });

    table.add("write_recovery", decoding([&recovery, window](const Json& args, Responder& respond) {
                  RecoveryCopy copy;
                  copy.data = argument<std::string>(args, "write_recovery", "data");
                  copy.path = optionalText(args, "write_recovery", "path");
                  copy.time = nowMs();
                  if (auto error = recovery.write(window, copy)) {
                      respond(CommandError{"Failed to write the recovery copy: " + *error});
                  } else {
                      respond(Json(nullptr));
                  }
              }));

    table.add("discard_recovery", [&recovery, window](const Json&, Responder respond) {
        recovery.discard(window);
        respond(Json(nullptr));
    });

    table.add("take_recovery", [&recovery, window](const Json&, Responder respond) {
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

    table.add("startup_state", [&context](const Json&, Responder respond) {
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
