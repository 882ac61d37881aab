#include "commands/os_error.h"

#include <cstring>

namespace plotmarch {

std::string describeOsError(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace plotmarch
