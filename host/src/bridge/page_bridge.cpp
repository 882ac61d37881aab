#include "bridge/page_bridge.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "app/trace.h"
#include "windows/window_commands.h"

namespace plotmarch::bridge {
namespace {

// Lets only the first answer through, so a fault after answering cannot answer twice.
class OnceReply {
public:
    explicit OnceReply(BridgeReply reply) : reply_(std::move(reply)) {}

    void answer(const BridgeAnswer& answer) {
        if (BridgeReply reply = std::exchange(reply_, nullptr)) reply(answer);
    }
    void value(std::string json) { answer({true, std::move(json)}); }
    void error(std::string text) { answer({false, std::move(text)}); }

private:
    BridgeReply reply_;
};

}  // namespace

PageBridge::PageBridge(PageWindow& window, const CommandTable& commands, UrlOpener& opener, DocumentUsed documentUsed)
    : window_(window), commands_(commands), opener_(opener), documentUsed_(std::move(documentUsed)) {}

void PageBridge::receive(std::optional<std::string_view> jsonText, BridgeReply reply) noexcept {
    std::shared_ptr<OnceReply> once;
    try {
        once = std::make_shared<OnceReply>(std::move(reply));
        // Only the app's own page in its window may talk to the host.
        if (!window_.isOpen() || !isOwnPage(window_.pageAddress())) {
            once->error("host commands are only answered for the app's page");
            return;
        }
        auto decoded = decodePageMessage(jsonText);
        if (auto* reason = std::get_if<std::string>(&decoded)) {
            once->error(std::move(*reason));
            return;
        }
        auto& message = std::get<PageMessage>(decoded);
        if (const auto* title = std::get_if<SetTitleMessage>(&message)) {
            window_.setTitle(title->text);
            once->value("null");
            return;
        }
        const auto& invoke = std::get<InvokeMessage>(message);
        trace("command", invoke.name);
        std::optional<std::string> document = documentOfCommand(invoke.name, invoke.args);
        commands_.call(invoke.name, invoke.args,
                       [once, document = std::move(document), used = documentUsed_,
                        name = traceEnabled() ? invoke.name : std::string()](CommandAnswer answer) {
                           trace("answered", name);
                           if (const auto* value = std::get_if<Json>(&answer)) {
                               // Every document read or written shows up in the desktop's recent files.
                               if (document && used) used(*document);
                               once->value(encodeAnswer(*value));
                           } else {
                               once->error(std::move(std::get<CommandError>(answer).text));
                           }
                       });
    } catch (const std::exception& e) {
        try {
            std::fprintf(stderr, "Plotmarch: host error while answering the page: %s\n", e.what());
            if (once) once->error(std::string("host error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            if (once) once->error("host error");
        } catch (...) {
        }
    }
}

NavigationDecision PageBridge::navigate(const NavigationRequest& request) noexcept {
    try {
        const NavigationDecision decision = decideNavigation(request);
        if (decision == NavigationDecision::OpenInBrowser) opener_.open(std::string(*request.address));
        return decision;
    } catch (...) {
        return NavigationDecision::Refuse;
    }
}

}  // namespace plotmarch::bridge
