#pragma once
// File access of the host commands: whole-file reads and crash-safe replacement of a file. Both
// block on the disk, so the commands run them on a worker thread.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plotmarch {

// The system calls a write goes through; tests replace them to inject failures.
struct WriteOps {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
const WriteOps& systemWriteOps();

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

struct FileError {
    enum class Stage { Create, Write } stage;
    std::string description;
};

// Writes `bytes` to a temporary file beside the target, syncs it and renames it over the target,
// so the old content survives any failure. A symbolic link keeps pointing where it did (its
// target is replaced; a loop of links is refused) and an existing file keeps its permission bits.
// Temporaries that earlier saves left in that folder (a killed process) are removed first; the
// one being written is locked, so no other save removes it. Returns the failure, if any.
std::optional<FileError> replaceFile(const std::string& path, std::string_view bytes,
                                     const WriteOps& ops = systemWriteOps());

// Reads the whole file if it is a regular one of at most kMaxReadBytes; never waits for a pipe or
// a device. On failure `error` holds the description.
struct ReadResult {
    std::string bytes;
    std::optional<std::string> error;
};
ReadResult readWholeFile(const std::string& path);

}  // namespace plotmarch
