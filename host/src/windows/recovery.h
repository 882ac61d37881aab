#pragma once
// Recovery copies: one plain file per window in the program's data folder, holding the text of
// a document with edits, so a crash or a kill never takes the work with it.
//
// A file is named after the process and the window that own it: `window-<pid>-<n>.json`. While
// the window lives it holds a lock (`flock`) on `window-<pid>-<n>.lock` beside it; a copy whose lock
// is free (the process has ended, whatever now runs under its id, or its window closed without the
// page saying the document was clean) is an orphan, and the next window that asks takes it over,
// oldest first.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_lock.h"

namespace plotmarch {

struct RecoveryCopy {
    std::int64_t time = 0;  // ms since the epoch, when it was written
    std::optional<std::string> path;
    std::string data;
    // The file at `path` as the document last read or wrote it: the JSON text of the page's own form,
    // or empty when not known.
    std::string fingerprint;
};

struct RecoveryOwner {
    long pid = 0;
    int window = 0;
    bool operator==(const RecoveryOwner&) const = default;
};

std::string recoveryFileName(const RecoveryOwner& owner);
// The owner named by a file name, or nothing for any other name (temporary files included).
std::optional<RecoveryOwner> parseRecoveryFileName(const std::string& name);

// `{"version":1,"time":…,"path":…,"data":…}`, and `"fingerprint":…` when there is one.
std::string recoveryText(const RecoveryCopy& copy);
// Nothing for text that is not a recovery copy of this version.
std::optional<RecoveryCopy> parseRecoveryText(const std::string& text);

// The lock file that tells whether the window owning `name` (a copy's file name) still lives.
std::string recoveryLockName(const RecoveryOwner& owner);

struct RecoveryCandidate {
    std::string name;
    RecoveryOwner owner;
    RecoveryCopy copy;
};
// Whether the window that wrote a copy is gone.
using OwnerGone = std::function<bool(const RecoveryOwner&)>;
// The copy to offer: the oldest whose owner is gone.
std::optional<RecoveryCandidate> chooseOrphan(const std::vector<RecoveryCandidate>& files, const OwnerGone& gone);

// Copies past this size are never read: they are set aside under a name of their own.
inline constexpr const char* kSetAsideSuffix = ".too-large";
// Copies that cannot be read and were last changed this long ago are removed.
inline constexpr int kUnreadableCopyDays = 30;

struct TakenCopy {
    std::optional<RecoveryCopy> copy;
    std::vector<std::string> setAside;  // paths of copies too large to offer, renamed just now
};

// The recovery folder of this process: which windows are open, and their files. Reads and writes
// may run on a worker thread while windows open and close on the main one.
class RecoveryFolder {
public:
    RecoveryFolder(std::string dir, long pid, std::uint64_t maxBytes);
    ~RecoveryFolder();
    RecoveryFolder(const RecoveryFolder&) = delete;
    RecoveryFolder& operator=(const RecoveryFolder&) = delete;

    // A number for a new window, whose lock it now holds; its file does not exist yet.
    int openWindow();
    // The window is gone: its lock is let go, and a file it leaves behind becomes an orphan.
    void closeWindow(int window);

    // Writes the window's file atomically. Returns the failure's description, if any.
    std::optional<std::string> write(int window, const RecoveryCopy& copy);
    // Removes the window's file; no file is no failure.
    void discard(int window);
    // The window's own file; else the oldest orphan, which becomes the window's file.
    TakenCopy take(int window);

    std::string pathOf(int window) const;
    const std::string& dir() const { return dir_; }

private:
    std::vector<RecoveryCandidate> readAll(std::vector<std::string>& setAside) const;
    std::string lockPathOf(int window) const;

    std::string dir_;
    long pid_;
    std::uint64_t maxBytes_;
    std::mutex mutex_;
    std::map<int, FileLock> locks_;  // window → the lock it holds
    int next_ = 1;
};

#ifdef _WIN32
// `%LOCALAPPDATA%\Plotmarch\recovery`: the local application data folder as the shell knows it, or
// as the variable gives it when the shell cannot say; nothing when neither does.
std::optional<std::string> localRecoveryFolder();
#endif

// Whether the window named by `owner` has let go of its lock in `dir` (or never had one there).
bool ownerGone(const std::string& dir, const RecoveryOwner& owner);

}  // namespace plotmarch
