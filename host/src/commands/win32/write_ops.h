#pragma once
// The system calls a file write goes through; tests replace them to inject failures. Each
// returns nonzero on success and leaves the reason in GetLastError() otherwise, as Win32 does.

namespace plotmarch {

struct WriteOps {
    // WriteFile on `file` (a HANDLE).
    int (*write)(void* file, const void* data, unsigned long size, unsigned long* written);
    // FlushFileBuffers.
    int (*flush)(void* file);
    // Puts the written file `from` in the place of `to`, whether or not `to` exists, writing through.
    int (*replace)(const wchar_t* from, const wchar_t* to);
};
const WriteOps& systemWriteOps();

}  // namespace plotmarch
