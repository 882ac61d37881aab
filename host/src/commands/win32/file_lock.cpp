/*
 * Takes and tests a lock that marks a path as held by one owner, using an exclusive lock on a
 * single byte of a lock file. FileLock::take creates or opens the file and locks that byte without
 * waiting; the object keeps the open handle, and release() deletes the file and closes the handle,
 * which also drops the lock. lockIsFree lets anyone test the lock by briefly taking a shared lock
 * on the same byte. removeFile and renameFile are thin wrappers over the same UTF-8 to UTF-16
 * conversion.
 */
#include "commands/file_lock.h"

#include <windows.h>

#include <utility>

namespace plotmarch {
namespace {

std::optional<std::wstring> wide(const std::string& path) {
    // A NUL would pass through the length-counted conversion into the wide name, so it is refused
    // here; an empty path is refused before conversion.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // The first call only measures; invalid UTF-8 makes it return 0 because of
    // MB_ERR_INVALID_CHARS.
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), out.data(), size);
    return out;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The one byte every holder locks; Windows locks byte ranges, per handle.
bool lockByte(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    // The zeroed OVERLAPPED puts the range at offset 0, and the length is 1 low, 0 high. Without
    // LOCKFILE_FAIL_IMMEDIATELY a held lock would make the call wait.
    return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

std::optional<FileLock> FileLock::take(const std::string& path) {
    const auto name = wide(path);
    if (!name) return std::nullopt;
    // OPEN_ALWAYS creates the lock file on first use. Sharing everything lets lockIsFree open it
    // while it is held, and lets release() delete it while still open.
    HANDLE file = CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    if (!lockByte(file, LOCKFILE_EXCLUSIVE_LOCK)) {
        CloseHandle(file);
        return std::nullopt;
    }
    // The handle is kept as an integer in which 0 means "holds nothing"; INVALID_HANDLE_VALUE
    // never gets here.
    return FileLock(reinterpret_cast<std::intptr_t>(file), path);
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        // This object's own lock is released first, so taking over another lock never leaks a
        // handle.
        handle_ = std::exchange(other.handle_, 0);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
    // A moved-from or already released object holds 0, so release() is safe to repeat.
    if (handle_ == 0) return;
    // Marked for removal while still held (the file was opened to share deletion), gone once closed.
    if (const auto name = wide(path_)) DeleteFileW(name->c_str());
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = 0;
}

bool lockIsFree(const std::string& path) {
    const auto name = wide(path);
    if (!name) return false;
    HANDLE file =
        CreateFileW(name->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or folder means nobody holds the lock. Any other open failure, or a path
        // that is not valid UTF-8, counts as not free.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A shared lock is refused while any handle, including one in this process, holds the
    // exclusive lock. It is undone at once, so testing never blocks a later take().
    const bool free = lockByte(file, 0);
    if (free) {
        OVERLAPPED at{};
        UnlockFileEx(file, 0, 1, 0, &at);
    }
    CloseHandle(file);
    return free;
}

bool removeFile(const std::string& path) {
    const auto name = wide(path);
    return name && DeleteFileW(name->c_str()) != 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    const auto source = wide(from);
    const auto target = wide(to);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` already exists.
    return source && target && MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace plotmarch
