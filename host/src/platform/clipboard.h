#pragma once
// What the host needs from the desktop's clipboard: a picture offered in two forms at once.

#include <functional>
#include <optional>
#include <string>

namespace plotmarch {

// Nothing once the clipboard owns the data, otherwise the failure's description.
using ClipboardAnswer = std::function<void(std::optional<std::string>)>;

class ImageClipboard {
public:
    virtual ~ImageClipboard() = default;
    // Puts the picture on the clipboard as `image/png` (the file's bytes) and `image/svg+xml` (its text),
    // asks the desktop to keep it past the program's exit where it can, and answers exactly once.
    virtual void putImage(std::string png, std::string svg, ClipboardAnswer answer) = 0;
};

}  // namespace plotmarch
