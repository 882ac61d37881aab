#pragma once
// The system calls a file write goes through; tests replace them to inject failures.

#include <sys/types.h>

#include <cstddef>

namespace plotmarch {

struct WriteOps {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
const WriteOps& systemWriteOps();

}  // namespace plotmarch
