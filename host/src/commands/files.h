#pragma once
// File access of the host commands: whole-file reads and crash-safe replacement of a file. Both
// block on the disk, so the commands run them on a worker thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The system calls a write goes through (`WriteOps`, `systemWriteOps()`): one header per platform.
#include "write_ops.h"

namespace plotmarch {

// Descriptions of refusals that are not an operating-system error.
inline constexpr const char* kInvalidPath = "invalid path";
inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileTooLarge = "file is larger than 256 MiB";
inline constexpr size_t kMaxReadBytes = size_t{256} << 20;

// The name of a temporary file is this prefix and six random letters or digits, kept short so
// that a target name of up to the system's limit still leaves room for it.
inline constexpr const char* kTemporaryPrefix = ".pmarch-tmp-";
// A temporary left behind is removed once it is this old and no save holds it.
inline constexpr int kStaleTemporarySeconds = 10;

// What a file was when the editor last read or wrote it. Any difference (content, size, time of the
// last change, or another file put in its place) means someone else changed it since.
struct Fingerprint {
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string hash;  // of the whole content, see contentHash
    bool operator==(const Fingerprint&) const = default;
};

// 64-bit FNV-1a of the bytes as 16 hex digits, prefixed with the algorithm's name.
std::string contentHash(std::string_view bytes);

// Descriptions of a refused checked write: the file is not what the writer last saw.
inline constexpr const char* kChangedOnDisk = "the file changed on disk";
inline constexpr const char* kDeletedOnDisk = "the file was deleted on disk";

struct FileError {
    // Changed and Deleted: a checked write found the file not as expected and wrote nothing.
    enum class Stage { Create, Write, Changed, Deleted } stage;
    std::string description;
};

// Writes `bytes` to a temporary file beside the target, syncs it and renames it over the target,
// so the old content survives any failure. A symbolic link keeps pointing where it did (its
// target is replaced; a loop of links is refused) and an existing file keeps its permission bits.
// Temporaries that earlier saves left in that folder (a killed process) are removed first; the
// one being written is locked, so no other save removes it. Returns the failure, if any.
std::optional<FileError> replaceFile(const std::string& path, std::string_view bytes,
                                     const WriteOps& ops = systemWriteOps());

// The same, and only if the file on disk still matches `expected` (when given): checked just before
// the rename, so the window in which another program's change could be lost is as small as the
// system allows. A missing `expected` writes whatever is there. On success, the written file's
// fingerprint.
struct WriteOutcome {
    std::optional<FileError> error;
    std::optional<Fingerprint> fingerprint;
};
WriteOutcome replaceFileChecked(const std::string& path, std::string_view bytes,
                                const std::optional<Fingerprint>& expected, const WriteOps& ops = systemWriteOps());

// Reads the whole file if it is a regular one of at most kMaxReadBytes; never waits for a pipe or
// a device. On failure `error` holds the description.
struct ReadResult {
    std::string bytes;
    std::optional<std::string> error;
    std::optional<Fingerprint> fingerprint;  // set on success
    bool missing = false;                    // the failure is that nothing is at the path
};
ReadResult readWholeFile(const std::string& path);

// The fingerprint of what is at `path` now; `missing` when nothing is there.
ReadResult fingerprintFile(const std::string& path);

}  // namespace plotmarch
