#pragma once
// Who the program is: the names the desktop, the window titles and the automation driver see.

#include "app/version.h"

namespace plotmarch {

struct AppIdentity {
    static constexpr const char* kProductName = "Plotmarch";
    static constexpr const char* kVersion = version::kText;
    static constexpr const char* kIdentifier = "com.plotmarch.app";
    static constexpr const char* kDocumentType = "application/x-plotmarch";
};

}  // namespace plotmarch
