#pragma once
// The page files compiled into the program, stored Brotli-compressed under their request paths.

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

struct PageFile {
    std::string bytes;
    std::string contentType;
};

// Decodes the file served under `requestPath` ("/" means the entry document). Nothing for an
// unknown path or a file that does not decode.
std::optional<PageFile> findPageFile(std::string_view requestPath);

std::string contentTypeFor(std::string_view path);

}  // namespace plotmarch::assets
