#pragma once
// What the page protocol needs from the window its page runs in.

#include <optional>
#include <string>

namespace plotmarch {

class PageWindow {
public:
    virtual ~PageWindow() = default;
    // The address the web view shows now, if any.
    virtual std::optional<std::string> pageAddress() const = 0;
    // False once the window is closing: its page gets no more answers.
    virtual bool isOpen() const = 0;
    virtual void setTitle(const std::string& text) = 0;
    // The page's language as its `<html lang>` gives it ("en", "zh"), each time it changes.
    virtual void setLanguage(const std::string& language) = 0;
};

}  // namespace plotmarch
