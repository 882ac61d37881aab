#pragma once
// A lock held on a small file to say "this window lives". The system lets go of it when the process
// ends, however it ends, so a lock that can be taken means its owner is gone. Paths are UTF-8 on
// Windows and bytes elsewhere, as everywhere in the file layer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace plotmarch {

class FileLock {
public:
    // Makes the file if needed and holds the lock on it; nothing when another holds it or the file
    // cannot be made.
    static std::optional<FileLock> take(const std::string& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Lets go of the lock and removes its file.
    ~FileLock();

private:
    FileLock(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void release() noexcept;

    std::intptr_t handle_;
    std::string path_;
};

// Whether no one holds the lock on the file at `path` (also when there is no such file).
bool lockIsFree(const std::string& path);

// Removes a file; false when it could not be removed (a missing file included).
bool removeFile(const std::string& path);
// Moves a file to a name that is free; false when it could not be moved.
bool renameFile(const std::string& from, const std::string& to);

}  // namespace plotmarch
