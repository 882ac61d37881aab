#pragma once
// The host side of the page protocol, shared by every platform: the engine base that each web
// view backend feeds with the page's messages and navigation requests. A backend only turns its
// toolkit's values into these plain ones and carries the answers back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/protocol.h"
#include "commands/command_table.h"
#include "platform/dialogs.h"

namespace plotmarch::bridge {

// What the bridge needs from the window its page runs in.
class PageWindow {
public:
    virtual ~PageWindow() = default;
    // The address the web view shows now, if any.
    virtual std::optional<std::string> pageAddress() const = 0;
    // False once the window is closing: its page gets no more answers.
    virtual bool isOpen() const = 0;
    virtual void setTitle(const std::string& text) = 0;
};

struct BridgeAnswer {
    bool ok = true;
    std::string text;  // ok: the JSON text of the value; otherwise the error message
};
// Carries one answer back to the page; called exactly once per message.
using BridgeReply = std::function<void(const BridgeAnswer& answer)>;
// Told about each document a command read or wrote (for the desktop's recent files).
using DocumentUsed = std::function<void(const std::string& path)>;

class PageBridge {
public:
    PageBridge(PageWindow& window, const CommandTable& commands, UrlOpener& opener, DocumentUsed documentUsed);

    // Handles one message from the page, given as the web view's JSON text of it. `reply` is
    // called exactly once, now or when the command finishes, whatever goes wrong on the way.
    void receive(std::optional<std::string_view> jsonText, BridgeReply reply) noexcept;

    // Decides where a navigation may go, handing a followed web link to the browser.
    NavigationDecision navigate(const NavigationRequest& request) noexcept;

private:
    PageWindow& window_;
    const CommandTable& commands_;
    UrlOpener& opener_;
    DocumentUsed documentUsed_;
};

}  // namespace plotmarch::bridge
