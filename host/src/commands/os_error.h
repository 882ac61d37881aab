#pragma once
#include <string>

namespace plotmarch {

// "{message} (os error {code})", the wording the editor shows for a failed file operation.
std::string describeOsError(int code);

inline constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";
inline constexpr const char* kWriteZero = "failed to write whole buffer";

}  // namespace plotmarch
