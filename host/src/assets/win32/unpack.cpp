// The Windows core's table holds the page files as they are: Debian has no Brotli for mingw-w64.
#include "assets/embedded_files.h"

namespace plotmarch::assets {

std::optional<std::string> unpackPageFile(const EmbeddedFile& file) {
    if (file.packedSize != file.size) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(file.packed), file.size);
}

}  // namespace plotmarch::assets
