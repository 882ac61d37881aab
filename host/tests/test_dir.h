#pragma once
// A fresh folder per test, removed afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace plotmarch::testing {

// Paths travel as UTF-8, as the page sends them; a narrow path on Windows would be read in the
// ANSI code page instead.
inline std::filesystem::path fromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string toUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

class TempDir {
public:
    TempDir() {
        // A new name each time; made, never taken over.
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("plotmarch-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return toUtf8(path_ / fromUtf8(name)); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(fromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(fromUtf8(path), std::ios::binary) << bytes;
}

}  // namespace plotmarch::testing
