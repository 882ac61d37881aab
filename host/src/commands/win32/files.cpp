/*
 * Reads and replaces documents on Windows, checking that a file has not been changed by someone
 * else in between. readWholeFile reads a regular file up to kMaxReadBytes and records a
 * Fingerprint (size, write time, volume serial, file index, content hash). replaceFileChecked
 * compares the file on disk with the fingerprint the caller had, once before writing and again
 * just before the swap. It writes the new bytes to a fresh temporary beside the target, flushes
 * and closes it, puts it in place, and returns the fingerprint of the result. The write, flush and
 * replace steps go through a WriteOps table, so they can be replaced; the checks and temporary
 * creation call Win32 directly.
 */
#include "commands/files.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "commands/os_error.h"

namespace plotmarch {
namespace {

// Owns one HANDLE and closes it exactly once. INVALID_HANDLE_VALUE means nothing is held, and
// copying is deleted so no handle is closed twice.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; false with GetLastError() set when closing failed.
    bool reset() {
        const bool ok = !valid() || CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE handle_;
};

// UTF-8 to the system's UTF-16 names; nothing for text that is not UTF-8 or holds a NUL.
std::optional<std::wstring> widePath(const std::string& path) {
    // A NUL would be carried into the wide name by the length-counted conversion, and an empty
    // path would make the measuring call fail. Both are refused first.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), size);
    return wide;
}

// Example: L"C:\\docs\\a.txt" gives L"C:\\docs", L"\\a" keeps the root L"\\", and a bare name
// gives L".".
std::wstring parentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

// Must be called straight after the failing call, before anything else can overwrite
// GetLastError().
FileError lastError(FileError::Stage stage) { return {stage, describeOsError(static_cast<int>(GetLastError()))}; }

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

Fingerprint fingerprintOf(const BY_HANDLE_FILE_INFORMATION& info, std::string_view bytes) {
    // Last write time in 100 ns steps since 1601.
    const std::uint64_t ticks =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    Fingerprint fp;
    fp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Example: 25,000,001 ticks gives mtimeSec 2 and mtimeNsec 5,000,001 × 100 = 500,000,100.
    fp.mtimeSec = static_cast<std::int64_t>(ticks / 10000000);
    fp.mtimeNsec = static_cast<std::int64_t>(ticks % 10000000) * 100;
    fp.device = info.dwVolumeSerialNumber;
    // The volume serial and file index identify the file itself, so a different file put at the
    // same path gives a different fingerprint even with the same size and time.
    fp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    fp.hash = contentHash(bytes);
    return fp;
}

// Whether the file at `target` is still the one `expected` describes; nothing when it is.
std::optional<FileError> refuseUnexpected(const std::string& target, const Fingerprint& expected) {
    using Stage = FileError::Stage;
    // The whole file is read again so the content hash is compared as well as the metadata.
    const ReadResult now = readWholeFile(target);
    if (now.missing) return FileError{Stage::Deleted, kDeletedOnDisk};
    if (now.error) return FileError{Stage::Create, *now.error};
    // A read that yields no fingerprint cannot be matched, so it counts as changed.
    if (!now.fingerprint || !(*now.fingerprint == expected)) return FileError{Stage::Changed, kChangedOnDisk};
    return std::nullopt;
}

// Creates the temporary beside the target with a fresh short name, written through to the disk.
HANDLE createTemporary(const std::wstring& folder, std::wstring& path) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const std::string prefix = kTemporaryPrefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + L"\\" + std::wstring(prefix.begin(), prefix.end());
        // The size minus one leaves out the array's terminating NUL, so there are 62 letters; six
        // of them give 62^6 possible names.
        for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
        // CREATE_NEW never opens an existing file. Share mode 0 keeps other openers out while the
        // temporary is written.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        // Only a name clash is retried. Any other error returns at once, with its reason left in
        // GetLastError() for the caller.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    // After 100 clashes the caller still finds a reason in GetLastError().
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

int systemWrite(void* file, const void* data, unsigned long size, unsigned long* written) {
    DWORD done = 0;
    const BOOL ok = WriteFile(static_cast<HANDLE>(file), data, size, &done, nullptr);
    *written = done;
    return ok;
}

int systemFlush(void* file) { return FlushFileBuffers(static_cast<HANDLE>(file)); }

int systemReplace(const wchar_t* from, const wchar_t* to) {
    // ReplaceFileW keeps the replaced file's attributes and security; a new file is moved into place.
    if (GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return 1;
    }
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

const WriteOps& systemWriteOps() {
    // A single table built on first use and shared by every caller.
    static const WriteOps ops{systemWrite, systemFlush, systemReplace};
    return ops;
}

WriteOutcome replaceFileChecked(const std::string& path, std::string_view bytes,
                                const std::optional<Fingerprint>& expected, const WriteOps& ops) {
    using Stage = FileError::Stage;
    const auto wide = widePath(path);
    // A path that is not UTF-8 is refused before anything on disk is touched.
    if (!wide) return {FileError{Stage::Create, kInvalidPath}, std::nullopt};
    const std::wstring& target = *wide;

    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A missing file is created; any other failure (no access, a bad folder) is final.
    if (!exists && !isMissing(GetLastError())) return {lastError(Stage::Create), std::nullopt};
    // Opening a folder or a read-only file for writing is refused by the system the same way.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return {FileError{Stage::Create, describeOsError(ERROR_ACCESS_DENIED)}, std::nullopt};
    }
    if (expected) {
        // Checking before the write saves writing a temporary when the file has already changed.
        if (auto refused = refuseUnexpected(path, *expected)) return {std::move(refused), std::nullopt};
    }

    std::wstring temp;
    // The temporary goes in the target's own folder, so the final move stays on one volume.
    Handle file(createTemporary(parentOf(target), temp));
    if (!file.valid()) return {lastError(Stage::Create), std::nullopt};
    const auto fail = [&](FileError error) {
        // The temporary was opened without sharing, so it must be closed before DeleteFileW can
        // remove it.
        file.reset();
        DeleteFileW(temp.c_str());
        return WriteOutcome{std::move(error), std::nullopt};
    };

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // Each call writes at most 1 GiB so the size fits the unsigned long count; 3 GiB takes
        // three calls.
        const unsigned long chunk = static_cast<unsigned long>(std::min<size_t>(left, size_t{1} << 30));
        unsigned long written = 0;
        if (!ops.write(file.get(), data, chunk, &written)) return fail(lastError(Stage::Write));
        // Success with nothing written would otherwise repeat forever.
        if (written == 0) return fail({Stage::Write, kWriteZero});
        data += written;
        left -= written;
    }
    if (!ops.flush(file.get())) return fail(lastError(Stage::Write));
    // The close is checked, and a failure counts as a failed write. The handle must be closed
    // before the file can be moved into place.
    if (!file.reset()) return fail(lastError(Stage::Write));
    // Again at the last moment: another program may have written while this file was being written.
    if (expected) {
        if (auto refused = refuseUnexpected(path, *expected)) return fail(std::move(*refused));
    }
    // On failure the temporary is deleted and the target is left as it was.
    if (!ops.replace(temp.c_str(), target.c_str())) return fail(lastError(Stage::Write));

    std::optional<Fingerprint> fingerprint;
    // Access 0 opens the file only to read its metadata. If this fails, the write still counts as
    // done, but no fingerprint is returned.
    Handle written(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // The hash is taken from the bytes that were written, not from a new read of the file.
    if (written.valid() && GetFileInformationByHandle(written.get(), &info)) fingerprint = fingerprintOf(info, bytes);
    return {std::nullopt, std::move(fingerprint)};
}

ReadResult readWholeFile(const std::string& path) {
    ReadResult result;
    const auto failWith = [&](std::string description) {
        // Clearing the bytes means a failed read never returns partial content.
        result.bytes.clear();
        result.error = std::move(description);
        return std::move(result);
    };
    const auto wide = widePath(path);
    if (!wide) return failWith(kInvalidPath);
    // Sharing everything lets other programs go on writing or deleting the file while it is read.
    Handle file(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        // `missing` is set only when the open itself fails.
        result.missing = isMissing(error);
        return failWith(describeOsError(static_cast<int>(error)));
    }
    // Pipes, consoles and devices are not documents.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return failWith(kNotRegularFile);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        return failWith(describeOsError(static_cast<int>(GetLastError())));
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // The size is checked before reserving, so an oversized file never causes a large allocation.
    if (size > kMaxReadBytes) return failWith(kFileTooLarge);

    result.bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            return failWith(describeOsError(static_cast<int>(GetLastError())));
        }
        // ReadFile reporting 0 bytes marks the end of the file.
        if (n == 0) break;
        // The file may grow while it is read.
        if (result.bytes.size() + n > kMaxReadBytes) return failWith(kFileTooLarge);
        result.bytes.append(buffer, n);
    }
    // Taken after the read: a change made while reading then shows as a difference later.
    if (!GetFileInformationByHandle(file.get(), &info))
        return failWith(describeOsError(static_cast<int>(GetLastError())));
    // The metadata comes from after the read, while the hash is taken over the bytes actually
    // read.
    result.fingerprint = fingerprintOf(info, result.bytes);
    return result;
}

}  // namespace plotmarch
