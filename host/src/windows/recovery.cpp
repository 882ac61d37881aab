#include "windows/recovery.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "commands/files.h"

namespace plotmarch {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kPrefix = "window-";
constexpr const char* kSuffix = ".json";

// A decimal number without sign or leading zero, all of `text`.
template <typename T>
std::optional<T> plainNumber(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string recoveryFileName(const RecoveryOwner& owner) {
    return kPrefix + std::to_string(owner.pid) + "-" + std::to_string(owner.window) + kSuffix;
}

std::optional<RecoveryOwner> parseRecoveryFileName(const std::string& name) {
    const std::string_view prefix(kPrefix), suffix(kSuffix);
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string_view middle(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto pid = plainNumber<long>(middle.substr(0, dash));
    const auto window = plainNumber<int>(middle.substr(dash + 1));
    if (!pid || !window) return std::nullopt;
    return RecoveryOwner{*pid, *window};
}

std::string recoveryText(const RecoveryCopy& copy) {
    Json json = Json::object();
    json["version"] = 1;
    json["time"] = copy.time;
    json["path"] = copy.path ? Json(*copy.path) : Json(nullptr);
    json["data"] = copy.data;
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<RecoveryCopy> parseRecoveryText(const std::string& text) {
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto version = json.find("version");
    const auto time = json.find("time");
    const auto path = json.find("path");
    const auto data = json.find("data");
    if (version == json.end() || *version != 1 || time == json.end() || !time->is_number_integer() ||
        path == json.end() || !(path->is_string() || path->is_null()) || data == json.end() || !data->is_string()) {
        return std::nullopt;
    }
    RecoveryCopy copy;
    copy.time = time->get<std::int64_t>();
    if (path->is_string()) copy.path = path->get<std::string>();
    copy.data = data->get<std::string>();
    return copy;
}

bool processAlive(long pid) {
    if (pid <= 0) return false;
    // EPERM means it exists but belongs to someone else: still alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    // A killed program stays a zombie until its parent reaps it (a parent that never does keeps it for
    // good); its windows are gone all the same.
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return true;
    char line[512] = {};
    const size_t size = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // "pid (name) S ...": the state follows the last closing parenthesis, as the name may hold one.
    const std::string text(line, size);
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

std::optional<RecoveryCandidate> chooseOrphan(const std::vector<RecoveryCandidate>& files, long ownPid,
                                              const std::set<int>& live, const ProcessAlive& alive) {
    const RecoveryCandidate* best = nullptr;
    for (const auto& file : files) {
        const bool ownerGone = file.owner.pid == ownPid ? live.count(file.owner.window) == 0 : !alive(file.owner.pid);
        if (!ownerGone) continue;
        if (!best || file.copy.time < best->copy.time ||
            (file.copy.time == best->copy.time && file.name < best->name)) {
            best = &file;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

RecoveryFolder::RecoveryFolder(std::string dir, long pid, ProcessAlive alive)
    : dir_(std::move(dir)), pid_(pid), alive_(std::move(alive)) {}

int RecoveryFolder::openWindow() {
    const int window = next_++;
    live_.insert(window);
    return window;
}

void RecoveryFolder::closeWindow(int window) { live_.erase(window); }

std::string RecoveryFolder::pathOf(int window) const {
    return (fs::path(dir_) / recoveryFileName({pid_, window})).string();
}

std::optional<std::string> RecoveryFolder::write(int window, const RecoveryCopy& copy) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) return "cannot create " + dir_ + ": " + ec.message();
    if (auto error = replaceFile(pathOf(window), recoveryText(copy))) return error->description;
    return std::nullopt;
}

void RecoveryFolder::discard(int window) { std::remove(pathOf(window).c_str()); }

std::vector<RecoveryCandidate> RecoveryFolder::readAll() const {
    std::vector<RecoveryCandidate> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto owner = parseRecoveryFileName(name);
        if (!owner || !it->is_regular_file(ec)) continue;
        const ReadResult read = readWholeFile(it->path().string());
        if (read.error) continue;
        // A file that is not a recovery copy is left alone: it is never offered or removed.
        if (auto copy = parseRecoveryText(read.bytes)) found.push_back({name, *owner, std::move(*copy)});
    }
    return found;
}

std::optional<RecoveryCopy> RecoveryFolder::take(int window) {
    const std::string own = pathOf(window);
    {
        const ReadResult read = readWholeFile(own);
        if (!read.error) return parseRecoveryText(read.bytes);
    }
    std::vector<RecoveryCandidate> files = readAll();
    while (auto orphan = chooseOrphan(files, pid_, live_, alive_)) {
        // Another window or process may claim the same file at the same moment; the rename decides.
        if (std::rename((fs::path(dir_) / orphan->name).c_str(), own.c_str()) == 0) return orphan->copy;
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const RecoveryCandidate& f) { return f.name == orphan->name; }),
                    files.end());
    }
    return std::nullopt;
}

}  // namespace plotmarch
