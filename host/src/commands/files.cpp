/*
 * Shared, platform-neutral parts of the file layer: the content hash kept in fingerprints, and two
 * wrappers over the checked write and the whole-file read.
 */
#include "commands/files.h"

namespace plotmarch {

std::string contentHash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "fnv1a64:";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 0xF];
    return out;
}

std::optional<FileError> replaceFile(const std::string& path, std::string_view bytes, const WriteOps& ops) {
    return replaceFileChecked(path, bytes, std::nullopt, ops).error;
}

ReadResult fingerprintFile(const std::string& path) {
    ReadResult read = readWholeFile(path);
    // The whole file is still read and hashed; only its bytes are dropped afterwards.
    read.bytes.clear();
    read.bytes.shrink_to_fit();
    return read;
}

}  // namespace plotmarch
