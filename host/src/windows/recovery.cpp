#include "windows/recovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "commands/file_lock.h"
#include "commands/files.h"

namespace plotmarch {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Paths are UTF-8 text on Windows (bytes elsewhere); the standard library reads a plain string in
// the system's code page there, so it is handed the UTF-8 form.
fs::path fsPath(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }
std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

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

std::string recoveryLockName(const RecoveryOwner& owner) {
    return kPrefix + std::to_string(owner.pid) + "-" + std::to_string(owner.window) + ".lock";
}

std::string recoveryText(const RecoveryCopy& copy) {
    Json json = Json::object();
    json["version"] = 1;
    json["time"] = copy.time;
    json["path"] = copy.path ? Json(*copy.path) : Json(nullptr);
    json["data"] = copy.data;
    if (!copy.fingerprint.empty()) {
        const Json fingerprint = Json::parse(copy.fingerprint, nullptr, false);
        if (fingerprint.is_object()) json["fingerprint"] = fingerprint;
    }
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
    const auto fingerprint = json.find("fingerprint");
    if (fingerprint != json.end() && fingerprint->is_object()) copy.fingerprint = fingerprint->dump();
    return copy;
}

bool ownerGone(const std::string& dir, const RecoveryOwner& owner) {
    // A lock held by any open window, in this process or another, keeps its copy from being taken.
    return lockIsFree(pathText(fsPath(dir) / recoveryLockName(owner)));
}

std::optional<RecoveryCandidate> chooseOrphan(const std::vector<RecoveryCandidate>& files, const OwnerGone& gone) {
    const RecoveryCandidate* best = nullptr;
    for (const auto& file : files) {
        if (!gone(file.owner)) continue;
        if (!best || file.copy.time < best->copy.time ||
            (file.copy.time == best->copy.time && file.name < best->name)) {
            best = &file;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

RecoveryFolder::RecoveryFolder(std::string dir, long pid, std::uint64_t maxBytes)
    : dir_(std::move(dir)), pid_(pid), maxBytes_(maxBytes) {}

RecoveryFolder::~RecoveryFolder() = default;

int RecoveryFolder::openWindow() {
    const std::lock_guard<std::mutex> guard(mutex_);
    const int window = next_++;
    std::error_code ec;
    fs::create_directories(fsPath(dir_), ec);
    // Without its lock the window's copy could be taken by another start while it lives; the copy
    // itself is still written, so the work is kept either way.
    if (auto lock = FileLock::take(lockPathOf(window))) locks_.emplace(window, std::move(*lock));
    return window;
}

void RecoveryFolder::closeWindow(int window) {
    const std::lock_guard<std::mutex> guard(mutex_);
    locks_.erase(window);
}

std::string RecoveryFolder::pathOf(int window) const {
    return pathText(fsPath(dir_) / recoveryFileName({pid_, window}));
}

std::string RecoveryFolder::lockPathOf(int window) const {
    return pathText(fsPath(dir_) / recoveryLockName({pid_, window}));
}

std::optional<std::string> RecoveryFolder::write(int window, const RecoveryCopy& copy) {
    std::error_code ec;
    fs::create_directories(fsPath(dir_), ec);
    if (ec) return "cannot create " + dir_ + ": " + ec.message();
    if (auto error = replaceFile(pathOf(window), recoveryText(copy))) return error->description;
    return std::nullopt;
}

void RecoveryFolder::discard(int window) { removeFile(pathOf(window)); }

std::vector<RecoveryCandidate> RecoveryFolder::readAll(std::vector<std::string>& setAside) const {
    std::vector<RecoveryCandidate> found;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(fsPath(dir_), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = pathText(it->path().filename());
        const auto owner = parseRecoveryFileName(name);
        std::error_code fileEc;
        if (!owner || !it->is_regular_file(fileEc)) continue;
        // A live window's copy is not ours to judge, whatever state it is in.
        if (!ownerGone(dir_, *owner)) continue;
        const auto size = it->file_size(fileEc);
        if (!fileEc && size > maxBytes_) {
            // Never read (it could not be opened as a document anyway), never offered, but kept.
            const std::string aside = pathText(it->path()) + kSetAsideSuffix;
            if (renameFile(pathText(it->path()), aside)) setAside.push_back(aside);
            continue;
        }
        const ReadResult read = readWholeFile(pathText(it->path()));
        std::optional<RecoveryCopy> copy;
        if (!read.error) copy = parseRecoveryText(read.bytes);
        if (copy) {
            found.push_back({name, *owner, std::move(*copy)});
            continue;
        }
        // Named as a copy but unreadable: kept a while for someone to look at, then removed.
        const auto changed = it->last_write_time(fileEc);
        if (!fileEc && now - changed > std::chrono::hours(24 * kUnreadableCopyDays)) {
            fs::remove(it->path(), fileEc);
        }
    }
    return found;
}

TakenCopy RecoveryFolder::take(int window) {
    TakenCopy taken;
    const std::string own = pathOf(window);
    {
        const ReadResult read = readWholeFile(own);
        if (!read.error) {
            taken.copy = parseRecoveryText(read.bytes);
            return taken;
        }
    }
    std::vector<RecoveryCandidate> files = readAll(taken.setAside);
    const OwnerGone gone = [this](const RecoveryOwner& owner) { return ownerGone(dir_, owner); };
    while (auto orphan = chooseOrphan(files, gone)) {
        // Another window or process may claim the same file at the same moment; the rename decides.
        if (renameFile(pathText(fsPath(dir_) / orphan->name), own)) {
            // Its owner's lock file has no one left to hold it.
            removeFile(pathText(fsPath(dir_) / recoveryLockName(orphan->owner)));
            taken.copy = orphan->copy;
            return taken;
        }
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const RecoveryCandidate& f) { return f.name == orphan->name; }),
                    files.end());
    }
    return taken;
}

}  // namespace plotmarch
