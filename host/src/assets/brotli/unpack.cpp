/*
 * Restores a page file from its Brotli-packed bytes into a buffer of exactly its recorded size,
 * giving nothing when decoding fails or yields any other length.
 */
#include <brotli/decode.h>

#include <cstdint>

#include "assets/embedded_files.h"

namespace plotmarch::assets {

std::optional<std::string> unpackPageFile(const EmbeddedFile& file) {
    std::string bytes(file.size, '\0');
    std::size_t decodedSize = file.size;
    const auto status =
        BrotliDecoderDecompress(file.packedSize, file.packed, &decodedSize, reinterpret_cast<uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != file.size) return std::nullopt;
    return bytes;
}

}  // namespace plotmarch::assets
