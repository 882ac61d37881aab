/*
 * Routes each page message to the window or to the command table, and lets at most one answer
 * reach the page. Both entry points wrap the reply in a shared OnceReply, decode the message and
 * hand it to dispatch. Any exception becomes an error answer through that same wrapper, so a
 * command that has already answered is not answered again. dispatch first checks that the window
 * holds the app's own page, answers title and language messages at once, and forwards invocations
 * to the command table with a callback that answers later.
 */
#include "bridge/page_bridge.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "app/trace.h"
#include "windows/window_commands.h"

namespace plotmarch::bridge {

// Lets only the first answer through, so a fault after answering cannot answer twice.
class OnceReply {
public:
    explicit OnceReply(BridgeReply reply) : reply_(std::move(reply)) {}

    void answer(const BridgeAnswer& answer) {
        // std::exchange empties reply_ before calling it, so a second answer, even one made from
        // inside the first reply, finds nothing to call.
        if (BridgeReply reply = std::exchange(reply_, nullptr)) reply(answer);
    }
    void value(std::string json) { answer({true, std::move(json)}); }
    void error(std::string text) { answer({false, std::move(text)}); }

private:
    BridgeReply reply_;
};

namespace {

// It runs inside catch handlers of noexcept entry points, where another throw would terminate, so
// it swallows everything; once is null when the fault came before the wrapper was made.
void reportFault(const std::shared_ptr<OnceReply>& once, const char* what) noexcept {
    try {
        if (what) std::fprintf(stderr, "Plotmarch: host error while answering the page: %s\n", what);
        if (once) once->error(what ? std::string("host error: ") + what : std::string("host error"));
    } catch (...) {
    }
}

}  // namespace

PageBridge::PageBridge(PageWindow& window, const CommandTable& commands, UrlOpener& opener, DocumentUsed documentUsed)
    : window_(window), commands_(commands), opener_(opener), documentUsed_(std::move(documentUsed)) {}

void PageBridge::receive(std::optional<std::string_view> jsonText, BridgeReply reply) noexcept {
    std::shared_ptr<OnceReply> once;
    try {
        once = std::make_shared<OnceReply>(std::move(reply));
        dispatch(decodePageMessage(jsonText), once);
    } catch (const std::exception& e) {
        reportFault(once, e.what());
    } catch (...) {
        reportFault(once, nullptr);
    }
}

void PageBridge::receiveText(std::string_view text, SendToPage send) noexcept {
    std::shared_ptr<OnceReply> once;
    try {
        auto parsed = parsePageText(text);
        Json* message = std::get_if<Json>(&parsed);
        const Json* id = nullptr;
        if (message && message->is_object()) {
            const auto found = message->find("id");
            // Only a string or numeric id can be echoed back; without one the answer could not be
            // matched to its call, so nothing is sent.
            if (found != message->end() && (found->is_string() || found->is_number())) id = &*found;
        }
        if (!id) {
            std::fprintf(stderr, "Plotmarch: a page message without an id was dropped\n");
            return;
        }
        // The id is copied into the callback because the message is moved out below, and the
        // answer may come after this call has returned.
        once = std::make_shared<OnceReply>([send = std::move(send), id = *id](const BridgeAnswer& answer) {
            send(answerText(id, answer.ok, answer.text));
        });
        dispatch(decodeParsedMessage(std::move(*message)), once);
    } catch (const std::exception& e) {
        reportFault(once, e.what());
    } catch (...) {
        reportFault(once, nullptr);
    }
}

void PageBridge::dispatch(std::variant<PageMessage, std::string> decoded, const std::shared_ptr<OnceReply>& once) {
    // Only the app's own page in its window may talk to the host.
    if (!window_.isOpen() || !isOwnPage(window_.pageAddress())) {
        // This is checked before a decoding error is reported, so a foreign page gets only this
        // text.
        once->error("host commands are only answered for the app's page");
        return;
    }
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
    if (const auto* language = std::get_if<LanguageMessage>(&message)) {
        window_.setLanguage(language->language);
        once->value("null");
        return;
    }
    const auto& invoke = std::get<InvokeMessage>(message);
    trace("command", invoke.name);
    // The document path is worked out here, before the call, since the answer callback can use
    // only what it captures.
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
}

NavigationDecision PageBridge::navigate(const NavigationRequest& request) noexcept {
    try {
        const NavigationDecision decision = decideNavigation(request);
        // Any throw, from deciding or from opening the browser, refuses the navigation.
        if (decision == NavigationDecision::OpenInBrowser) opener_.open(std::string(*request.address));
        return decision;
    } catch (...) {
        return NavigationDecision::Refuse;
    }
}

}  // namespace plotmarch::bridge
