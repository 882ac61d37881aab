#pragma once
// File access of the host commands: whole-file reads and crash-safe replacement of a file.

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

struct FileError {
    enum class Stage { Create, Write } stage;
    std::string description;
};

// Writes `bytes` to a temporary file beside the target, syncs it and renames it over the target,
// so the old content survives any failure. A symbolic link keeps pointing where it did (its
// target is replaced) and an existing file keeps its permission bits. Returns the failure, if any.
std::optional<FileError> replaceFile(const std::string& path, std::string_view bytes,
                                     const WriteOps& ops = systemWriteOps());

// Reads the whole file. On failure `error` holds the description.
struct ReadResult {
    std::string bytes;
    std::optional<std::string> error;
};
ReadResult readWholeFile(const std::string& path);

}  // namespace plotmarch
