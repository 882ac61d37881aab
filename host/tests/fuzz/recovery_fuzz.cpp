// Fuzz target: the reader of recovery copies, which reads whatever a killed program, a full disk or
// another program left in the recovery folder. Any input: no crash, no sanitizer finding, and a copy
// it accepts is written back to a text that reads as the same copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "windows/recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)plotmarch::parseRecoveryFileName(text);
    const auto copy = plotmarch::parseRecoveryText(text);
    if (!copy) return 0;
    const auto again = plotmarch::parseRecoveryText(plotmarch::recoveryText(*copy));
    if (!again || again->time != copy->time || again->path != copy->path || again->data != copy->data ||
        again->fingerprint != copy->fingerprint) {
        std::abort();
    }
    return 0;
}
