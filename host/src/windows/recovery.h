#pragma once
// Recovery copies: one plain file per window in the program's data folder, holding the text of
// a document with edits, so a crash or a kill never takes the work with it.
//
// A file is named after the process and the window that own it: `window-<pid>-<n>.json`. A file
// whose owner is gone (the process has ended, or its window closed without the page saying the
// document was clean) is an orphan; the next window that asks takes it over, oldest first.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plotmarch {

struct RecoveryCopy {
    std::int64_t time = 0;  // ms since the epoch, when it was written
    std::optional<std::string> path;
    std::string data;
};

struct RecoveryOwner {
    long pid = 0;
    int window = 0;
    bool operator==(const RecoveryOwner&) const = default;
};

std::string recoveryFileName(const RecoveryOwner& owner);
// The owner named by a file name, or nothing for any other name (temporary files included).
std::optional<RecoveryOwner> parseRecoveryFileName(const std::string& name);

// `{"version":1,"time":…,"path":…,"data":…}`
std::string recoveryText(const RecoveryCopy& copy);
// Nothing for text that is not a recovery copy of this version.
std::optional<RecoveryCopy> parseRecoveryText(const std::string& text);

// Whether a process with this id still runs.
using ProcessAlive = std::function<bool(long pid)>;
bool processAlive(long pid);

struct RecoveryCandidate {
    std::string name;
    RecoveryOwner owner;
    RecoveryCopy copy;
};
// The copy to offer: the oldest whose owner is gone. `live` are this process's open windows.
std::optional<RecoveryCandidate> chooseOrphan(const std::vector<RecoveryCandidate>& files, long ownPid,
                                              const std::set<int>& live, const ProcessAlive& alive);

// The recovery folder of this process: which windows are open, and their files.
class RecoveryFolder {
public:
    RecoveryFolder(std::string dir, long pid, ProcessAlive alive = processAlive);

    // A number for a new window; its file does not exist yet.
    int openWindow();
    // The window is gone; a file it leaves behind becomes an orphan.
    void closeWindow(int window);

    // Writes the window's file atomically. Returns the failure's description, if any.
    std::optional<std::string> write(int window, const RecoveryCopy& copy);
    // Removes the window's file; no file is no failure.
    void discard(int window);
    // The window's own file; else the oldest orphan, which becomes the window's file.
    std::optional<RecoveryCopy> take(int window);

    std::string pathOf(int window) const;
    const std::string& dir() const { return dir_; }

private:
    std::vector<RecoveryCandidate> readAll() const;

    std::string dir_;
    long pid_;
    ProcessAlive alive_;
    std::set<int> live_;
    int next_ = 1;
};

}  // namespace plotmarch
