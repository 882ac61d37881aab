#pragma once
// The page files compiled into the program under their request paths, packed as the build chose
// for the platform: Brotli-compressed on Linux (brotli/unpack.cpp), stored as they are in the Windows
// core (win32/unpack.cpp; no Brotli for mingw-w64). CMake picks the one unpackPageFile.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plotmarch::assets {

struct EmbeddedFile {
    const char* path;
    const unsigned char* packed;
    std::size_t packedSize;
    std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The file's `size` bytes restored from its packed form; nothing when they do not restore to
// exactly that many.
std::optional<std::string> unpackPageFile(const EmbeddedFile& file);

struct PageFile {
    std::string bytes;
    std::string contentType;
};

// Decodes the file served under `requestPath` ("/" means the entry document). Nothing for an
// unknown path or a file that does not decode.
std::optional<PageFile> findPageFile(std::string_view requestPath);

std::string contentTypeFor(std::string_view path);

}  // namespace plotmarch::assets
