#pragma once
// The page protocol without any toolkit: the script injected into the page, the messages it sends
// and their answers, which page may talk to the host, where navigations may go and what stays of
// the web view's own context menu. A platform's web view backend translates its types to these
// and back, and decides nothing itself.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plotmarch::bridge {

using Json = nlohmann::ordered_json;

// The page's one origin; its files are served from this scheme (registered secure and CORS-enabled).
inline constexpr const char* kScheme = "plotmarch";
inline constexpr const char* kOrigin = "plotmarch://app";
// The name the page posts its messages to.
inline constexpr const char* kHandlerName = "plotmarch";

// How a web view carries texts between the page and the host; the rest of the bridge script is
// the same for every platform.
struct ScriptChannel {
    // A JavaScript expression for a function that sends one text to the host, or for null when
    // the page has no way to the host (then the page gets no `plotmarchHost`).
    std::string send;
    // JavaScript statements run once with `receive`, the function that takes each text from the
    // host, in scope: they hand it whatever the backend delivers the host's texts through.
    std::string listen;
    // A JavaScript expression for a function `(address, text)` that posts a call with a body to the
    // app's scheme (see `kCallPath`) and gives a promise of the response's text, or of null when the
    // host refused the call unread; or null when the backend has no such way (then every call goes
    // through `send`).
    std::string post = "null";
};
// The script injected before any page script, in the top frame of the app's own page only. It
// gives the page `window.plotmarchHost`, sends each call as one text with an id of its own and
// matches the host's answers to the calls by that id. It also tells the host the page's language
// (`<html lang>`) whenever it changes, for the few texts the host shows without a page.
// `tokens` are the page's first one-time keys for posted calls (see `CallTokens`); without them, or
// without the channel's `post`, every call goes as a message.
std::string bridgeScript(const ScriptChannel& channel, const std::vector<std::string>& tokens = {});
// Injected before any page script at each load: what the window shows first, as
// `window.plotmarchStart` = {sample, language}. `sample` is true when the page will show the sample
// (not started for a file, not back from a crash); `language` is the one its pages last told the host
// ("" when no page ever did). The page shows its start-up picture only when this says it is right.
// `fonts`, when given, tells for each of the page's named font families whether the web view will find
// it (`fonts: {family: bool}`), so that the picture asks only for those that are there.
std::string startInfoScript(bool sample, std::string_view language,
                            const std::vector<std::pair<std::string, bool>>& fonts = {});
// A script that calls the page's function `functionName` with `text` as its one argument.
std::string callScript(std::string_view functionName, std::string_view text);
// Run when the user closes a window; true means the page keeps it open (it has edits and asks).
extern const char* const kCloseRequestScript;

// "plotmarch://app/": every address of the app's own page starts with it.
std::string ownPagePrefix();
std::string entryPageAddress();
// Only the app's own page may talk to the host and stay in the window.
bool isOwnPage(std::optional<std::string_view> address);

// Reads JSON text that came from the page. JavaScript strings may hold lone UTF-16 surrogates,
// which JSON.stringify writes as escapes like \ud800 and no UTF-8 text can hold: each becomes
// U+FFFD, as do bytes that are not UTF-8. Anything else that is not JSON gives the reader's reason.
std::variant<Json, std::string> parsePageJson(std::string_view text);

// A call whose long text argument travels apart: the mark, the message's JSON text (one line, as
// JSON.stringify writes it, naming the argument in `body`, `data` when it names none), a line feed, then
// the text itself as it stands. A document or picture of megabytes is then neither escaped into JSON on
// the page nor read back from JSON here.
inline constexpr std::string_view kBodyMark = "plotmarch-body\n";

// Reads one text the page sent: a JSON message, or a message with a body (see `kBodyMark`), whose body
// becomes the argument it names (bytes that are not UTF-8 replaced, as in `parsePageJson`).
std::variant<Json, std::string> parsePageText(std::string_view text);

// `{kind: 'invoke', name, args}`: a host command call, answered with its JSON value or error text.
struct InvokeMessage {
    std::string name;
    Json args;
};
// `{kind: 'setTitle', text}`: the window title; answered with null.
struct SetTitleMessage {
    std::string text;
};
// `{kind: 'language', text}`: the page's language changed (its `<html lang>`); answered with null.
struct LanguageMessage {
    std::string language;
};
using PageMessage = std::variant<InvokeMessage, SetTitleMessage, LanguageMessage>;

// Decodes a message given as the web view's JSON text of it (nothing when the view could not
// write it as JSON). A message that cannot be read gives the error text the page receives.
std::variant<PageMessage, std::string> decodePageMessage(std::optional<std::string_view> jsonText);

// The same for a message already read as JSON.
std::variant<PageMessage, std::string> decodeParsedMessage(Json message);

// The text the page receives for the call with this id: `{id, ok: true, value}` with the JSON text
// of the value, or `{id, ok: false, error}` with the error text.
std::string answerText(const Json& id, bool ok, std::string_view text);

// The JSON text of an answer; text that is not UTF-8 is replaced rather than refused.
std::string encodeAnswer(const Json& value);

// What the web view asks about before it leaves the current page.
enum class NavigationKind { Navigation, NewWindow };
struct NavigationRequest {
    std::optional<std::string_view> address;
    NavigationKind kind = NavigationKind::Navigation;
    bool linkClicked = false;  // the user followed a link
};
enum class NavigationDecision {
    Stay,           // the app's own page loads in the window
    OpenInBrowser,  // refused here; a followed web link goes to the user's browser
    Refuse,         // dropped files, other schemes, scripted new windows: ignored
};
NavigationDecision decideNavigation(const NavigationRequest& request);

// The entries of the web view's own context menu that matter here.
enum class MenuAction { Cut, Copy, Paste, Delete, SelectAll, Other };
// In the rebuilt menu: the index of an entry of the view's menu, or a separator.
inline constexpr int kMenuSeparator = -1;
// The web view's own menu offers Back, Forward, Stop and Reload, which would throw the drawing
// away; the page shows its own menu instead. Text fields keep the usual editing entries. Returns
// the menu to show (indices into `items`, in order) or an empty list for no menu at all.
std::vector<int> keptContextMenu(bool editable, const std::vector<MenuAction>& items);

}  // namespace plotmarch::bridge
