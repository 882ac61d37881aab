#pragma once
// The host side of the page protocol, shared by every platform: the engine base that each web
// view backend feeds with the page's messages and navigation requests. A backend only turns its
// toolkit's values into these plain ones and carries the answers back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/protocol.h"
#include "commands/command_table.h"
#include "platform/dialogs.h"
#include "platform/page_window.h"

namespace plotmarch::bridge {

struct BridgeAnswer {
    bool ok = true;
    std::string text;  // ok: the JSON text of the value; otherwise the error message
};
// Carries one answer back to the page; called exactly once per message.
using BridgeReply = std::function<void(const BridgeAnswer& answer)>;
// Carries one text to the page (the backend's half of the page's `receive`).
using SendToPage = std::function<void(const std::string& text)>;
// Told about each document a command read or wrote (for the desktop's recent files).
using DocumentUsed = std::function<void(const std::string& path)>;

class OnceReply;

class PageBridge {
public:
    PageBridge(PageWindow& window, const CommandTable& commands, UrlOpener& opener, DocumentUsed documentUsed);

    // Handles one message from the page, given as the web view's JSON text of it. `reply` is
    // called exactly once, now or when the command finishes, whatever goes wrong on the way.
    void receive(std::optional<std::string_view> jsonText, BridgeReply reply) noexcept;

    // Handles one text the page sent: a message with the id of its call. The answer goes back as one
    // text through `send` (see `answerText`), exactly once, now or when the command finishes. A text
    // without an id cannot be answered and is dropped.
    void receiveText(std::string_view text, SendToPage send) noexcept;

    // Decides where a navigation may go, handing a followed web link to the browser.
    NavigationDecision navigate(const NavigationRequest& request) noexcept;

private:
    void dispatch(std::variant<PageMessage, std::string> decoded, const std::shared_ptr<OnceReply>& once);

    PageWindow& window_;
    const CommandTable& commands_;
    UrlOpener& opener_;
    DocumentUsed documentUsed_;
};

}  // namespace plotmarch::bridge
