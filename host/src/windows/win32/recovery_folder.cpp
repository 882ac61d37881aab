/*
 * Works out where recovery copies live on Windows. It asks the shell for the local application
 * data folder and falls back to the LOCALAPPDATA variable when the shell gives nothing. The wide
 * path is converted to UTF-8 and the product name and a recovery subfolder are appended.
 */
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/identity.h"
#include "windows/recovery.h"

namespace plotmarch {
namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null, so 1 means an empty text and 0 a failed conversion;
    // both give an empty string, which sends the caller to its fallback.
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<std::string> localRecoveryFolder() {
    std::string base;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known)) && known) {
        base = utf8(known);
    }
    // The buffer is freed whether or not the shell call succeeded; freeing a null pointer does
    // nothing.
    CoTaskMemFree(known);
    if (base.empty()) {
        if (const wchar_t* variable = _wgetenv(L"LOCALAPPDATA")) base = utf8(variable);
    }
    if (base.empty()) return std::nullopt;
    return base + "\\" + AppIdentity::kProductName + "\\recovery";
}

}  // namespace plotmarch
