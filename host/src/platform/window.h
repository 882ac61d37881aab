#pragma once
// What the window-level host commands need from the window they were called in: a question box
// modal to it, a way to close it, and what it was started with.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plotmarch {

struct QuestionRequest {
    std::string message;
    std::string detail;  // may be empty
    std::vector<std::string> buttons;
};

// The index of the chosen button, or nothing when the box was closed without a choice.
using QuestionAnswer = std::function<void(std::optional<int>)>;

struct StartupState {
    std::optional<std::string> file;  // absolute path the window was opened for
    bool crashed = false;             // this page load follows the death of the web process
};

class WindowContext {
public:
    virtual ~WindowContext() = default;
    // Shows a message box modal to the window without blocking it; answers exactly once.
    virtual void askQuestion(const QuestionRequest& request, QuestionAnswer answer) = 0;
    // Closes the window without asking the page again (after the current answer has gone out).
    virtual void closeWindow() = 0;
    // The start-up state; the file is handed out once (and again after a crash: the window's own
    // document), then reads as empty.
    virtual StartupState takeStartupState() = 0;
    // Brings forward another window that has the file at `path` open (the same file by device and
    // inode, whatever links lead to it); false when there is none.
    virtual bool presentOtherWindowWith(const std::string& path) = 0;
};

}  // namespace plotmarch
