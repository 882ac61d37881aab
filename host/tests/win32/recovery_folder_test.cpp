#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "windows/recovery.h"

namespace plotmarch {
namespace {

TEST(RecoveryFolderOnWindows, LivesUnderLocalApplicationData) {
    const auto folder = localRecoveryFolder();
    ASSERT_TRUE(folder);
    const std::string tail = "\\Plotmarch\\recovery";
    ASSERT_GT(folder->size(), tail.size());
    EXPECT_EQ(folder->substr(folder->size() - tail.size()), tail);
    // An absolute path on a drive.
    EXPECT_EQ(folder->substr(1, 2), ":\\") << *folder;
}

TEST(RecoveryFolderOnWindows, KeepsANameOutsideTheCodePage) {
    // A folder named in Chinese, as a user's profile may be: made, written, read and taken whole.
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring wide = std::wstring(temp) + L"plotmarch-\u6d41\u7a0b-" + std::to_wstring(GetCurrentProcessId());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string dir(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, dir.data(), size, nullptr, nullptr);
    {
        RecoveryFolder gone(dir, 300, 1 << 20);
        const int w = gone.openWindow();
        ASSERT_EQ(gone.write(w, {5, std::string("C:\\docs\\\xE6\xB5\x81.pmarch"), "kept"}), std::nullopt);
        EXPECT_EQ(GetFileAttributesW((wide + L"\\window-300-1.lock").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    }  // ends without a clean close: its copy stays for the next start, its lock goes
    RecoveryFolder next(dir, 400, 1 << 20);
    const int w = next.openWindow();
    const auto taken = next.take(w).copy;
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->data, "kept");
    EXPECT_EQ(taken->path, std::string("C:\\docs\\\xE6\xB5\x81.pmarch"));
    next.discard(w);
    next.closeWindow(w);
    EXPECT_NE(RemoveDirectoryW(wide.c_str()), 0) << "left behind: " << GetLastError();
}

}  // namespace
}  // namespace plotmarch
