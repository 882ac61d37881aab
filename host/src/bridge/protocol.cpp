/*
 * Builds the scripts injected into the page and reads and writes the texts that pass between the
 * page and the host. The bridge script gives each call a per-load id and sends it as JSON text. A
 * long text argument instead goes as a framed body, either posted to the app's scheme with a
 * one-time key or sent as a message. parsePageText and parsePageJson undo that framing and clean
 * lone surrogates, and decodeParsedMessage sorts the message by kind. answerText builds the reply
 * the page matches by id, and the remaining helpers decide where navigations go and which native
 * menu entries survive.
 */
#include "bridge/protocol.h"

#include <algorithm>
#include <utility>

#include "bridge/scheme.h"
#include "commands/text.h"

namespace plotmarch::bridge {

// The page's only way to the host. Answers come back as JSON values; failures reject with the
// host's error text as a plain string. The ids carry a mark of the page load they belong to, so an
// answer meant for a page that has since been reloaded never settles a call of the new one.
std::string bridgeScript(const ScriptChannel& channel, const std::vector<std::string>& tokens) {
    // The tokens become a JavaScript array literal; the script pops keys from its end, so the last
    // token is used first.
    Json keys = Json::array();
    for (const auto& token : tokens) keys.push_back(token);
    // The channel's send, post and listen are spliced in as raw source, so each must be valid
    // JavaScript in its place. A posted call's response is the next one-time key, a line feed,
    // then the answer; a response with no line feed is received whole. Lengths are UTF-16 units of
    // up to three UTF-8 bytes each, so the cutoff kMaxCallBytes / 3 - 4096 keeps a body under the
    // byte limit with 4096 to spare; a limit of 3,145,728 would post texts up to 1,044,480 units.
    return R"JS((() => {
  const send = )JS" +
           channel.send + R"JS(;
  if (typeof send !== 'function') return;
  const postCall = )JS" +
           channel.post + R"JS(;
  // One-time keys for calls posted to the scheme; each answer brings the next one.
  const keys = )JS" +
           keys.dump() + R"JS(;
  const callAddress = )JS" +
           Json(std::string(kOrigin) + std::string(kCallPath)).dump() + R"JS(;
  // Longer texts go as messages: their UTF-8 could pass the host's limit for a posted call.
  const postedUnits = )JS" +
           std::to_string(kMaxCallBytes / 3 - 4096) + R"JS(;
  const pending = new Map();
  const load = Math.random().toString(36).slice(2) + Date.now().toString(36);
  let last = 0;
  const receive = (text) => {
    let answer;
    try {
      answer = JSON.parse(String(text));
    } catch (e) {
      return;
    }
    const call = answer && typeof answer === 'object' ? pending.get(answer.id) : undefined;
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok === true) call.resolve(answer.value === undefined ? null : answer.value);
    else call.reject(String(answer.error));
  };
  const post = (message, body) =>
    new Promise((resolve, reject) => {
      const id = load + ':' + ++last;
      pending.set(id, { resolve, reject });
      try {
        const head = JSON.stringify(body === undefined ? { id, ...message } : { id, ...message, body: body.key });
        if (body === undefined) {
          send(head);
          return;
        }
        const framed = (value) => 'plotmarch-body\n' + head + '\n' + value;
        // As a message, lone surrogates become U+FFFD here, as the host would make them of their escapes.
        const asMessage = () => send(framed(body.text.toWellFormed()));
        const key = typeof postCall === 'function' && body.text.length <= postedUnits ? keys.pop() : undefined;
        if (key === undefined) {
          asMessage();
          return;
        }
        // The document's bytes reach the host as a request body, without a script value to convert; the
        // body's UTF-8 encoding makes lone surrogates U+FFFD itself.
        postCall(callAddress + key, framed(body.text))
          .then((answer) => {
            if (answer === null) {
              // Refused unread (a key of a page since reloaded): the same call as a message.
              asMessage();
              return;
            }
            const line = String(answer);
            const cut = line.indexOf('\n');
            if (cut > 0) keys.push(line.slice(0, cut));
            receive(line.slice(cut + 1));
            // An answer that settles nothing (cut short, or not an answer) is no success.
            if (pending.delete(id)) reject('the host answered the call with something that is not its answer');
          })
          .catch((e) => {
            if (pending.delete(id)) reject(String(e && e.message || e));
          });
      } catch (e) {
        pending.delete(id);
        reject(String(e && e.message || e));
      }
    });
)JS" + channel.listen +
           R"JS(
  const host = Object.freeze({
    invoke(name, args) {
      let plain;
      let body;
      try {
        const given = args === undefined || args === null ? {} : args;
        // The longest text argument of 1 KiB or more (a document, a picture) goes as the message's body,
        // as it stands.
        let key = null;
        if (typeof ''.toWellFormed === 'function') {
          for (const k of Object.keys(given)) {
            const v = given[k];
            if (typeof v === 'string' && v.length >= 1024 && (key === null || v.length > given[key].length)) key = k;
          }
        }
        if (key !== null) {
          const rest = { ...given };
          delete rest[key];
          body = { key, text: given[key] };
          plain = JSON.parse(JSON.stringify(rest));
        } else {
          plain = JSON.parse(JSON.stringify(given));
        }
      } catch (e) {
        return Promise.reject('invalid args for command `' + String(name) + '`: ' + String(e && e.message || e));
      }
      return post({ kind: 'invoke', name: String(name), args: plain }, body);
    },
    setTitle(text) {
      post({ kind: 'setTitle', text: String(text) }).catch(() => {});
    },
  });
  Object.defineProperty(window, 'plotmarchHost', { value: host, writable: false, configurable: false });
  let told = null;
  const tellLanguage = () => {
    const lang = document.documentElement ? String(document.documentElement.lang || '') : '';
    if (lang === told) return;
    told = lang;
    post({ kind: 'language', text: lang }).catch(() => {});
  };
  new MutationObserver(tellLanguage).observe(document, { attributes: true, attributeFilter: ['lang'], subtree: true });
  document.addEventListener('DOMContentLoaded', tellLanguage, { once: true });
})();)JS";
}

// Quotes and line breaks come out escaped, so the text cannot end the call early: ("show", a"b)
// gives show("a\"b");.
std::string callScript(std::string_view functionName, std::string_view text) {
    // JSON text is a JavaScript literal; text that is not UTF-8 is replaced rather than refused.
    return std::string(functionName) + "(" +
           Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

// For sample false, language "de" and one font, this gives window.plotmarchStart = Object.freeze({
// sample: false, language: "de", fonts: Object.freeze({"Serif":true}) }); the fonts key is left
// out when the list is empty.
std::string startInfoScript(bool sample, std::string_view language,
                            const std::vector<std::pair<std::string, bool>>& fonts) {
    const auto literal = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    std::string script = std::string("window.plotmarchStart = Object.freeze({ sample: ") + (sample ? "true" : "false") +
                         ", language: " + literal(Json(std::string(language)));
    if (!fonts.empty()) {
        Json found = Json::object();
        for (const auto& [family, there] : fonts) found[family] = there;
        script += ", fonts: Object.freeze(" + literal(found) + ")";
    }
    return script + " });";
}

// Evaluates to true only when a listener called preventDefault on the cancelable event.
const char* const kCloseRequestScript =
    "(() => { const e = new Event('plotmarch:close-requested', { cancelable: true }); "
    "window.dispatchEvent(e); return e.defaultPrevented; })()";

std::string ownPagePrefix() { return std::string(kOrigin) + "/"; }

std::string entryPageAddress() { return ownPagePrefix() + "index.html"; }

bool isOwnPage(std::optional<std::string_view> address) {
    const std::string prefix = ownPagePrefix();
    return address && address->substr(0, prefix.size()) == prefix;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of a "\uXXXX" escape starting at `i`, if there is one there.
std::optional<unsigned> escapedUnit(std::string_view s, size_t i) {
    // All six characters must be present, so a backslash near the end of the text gives nothing
    // rather than reading past it.
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int v = hexValue(s[k]);
        if (v < 0) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(v);
    }
    return unit;
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Rewrites each escaped surrogate that is not half of a pair into the escape of U+FFFD. Only
// escapes inside strings are touched; the JSON reader judges everything else.
std::string replaceLoneSurrogates(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool inString = false;
    // One pass that tracks only whether it is inside a string; escapes are consumed whole, so an
    // escaped quote never ends the string.
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (!inString) {
            inString = c == '"';
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += c;
            ++i;
        } else if (c != '\\') {
            out += c;
            ++i;
        } else if (const auto unit = escapedUnit(s, i)) {
            if (isHighSurrogate(*unit)) {
                const auto next = escapedUnit(s, i + 6);
                if (next && isLowSurrogate(*next)) {
                    out.append(s.substr(i, 12));
                    i += 12;
                    continue;
                }
                out += "\\ufffd";
            } else if (isLowSurrogate(*unit)) {
                out += "\\ufffd";
            } else {
                out.append(s.substr(i, 6));
            }
            i += 6;
        } else {
            // Any other escape: copied with the character it escapes, which may be a quote.
            out.append(s.substr(i, std::min<size_t>(2, s.size() - i)));
            // At a trailing backslash only one character is left; std::min keeps substr in range,
            // and i then steps past the end, which ends the loop.
            i += 2;
        }
    }
    return out;
}

}  // namespace

std::variant<Json, std::string> parsePageJson(std::string_view text) {
    // Bytes that are not UTF-8 are repaired first; escapes are then rewritten because the JSON
    // reader throws on an unpaired surrogate escape.
    const std::string cleaned = replaceLoneSurrogates(isValidUtf8(text) ? std::string(text) : toUtf8Lossy(text));
    try {
        return Json::parse(cleaned);
    } catch (const nlohmann::json::exception& e) {
        return std::string(e.what());
    }
}

std::variant<Json, std::string> parsePageText(std::string_view text) {
    if (text.substr(0, kBodyMark.size()) != kBodyMark) return parsePageJson(text);
    const std::string_view rest = text.substr(kBodyMark.size());
    const size_t end = rest.find('\n');
    // A header must end with a line feed, while the body after it may be empty.
    if (end == std::string_view::npos) return std::string("a message with a body has no end to its header");
    auto parsed = parsePageJson(rest.substr(0, end));
    auto* message = std::get_if<Json>(&parsed);
    // A header that fails to parse, or is not an object, is returned as it is and its body is
    // dropped.
    if (!message || !message->is_object()) return parsed;
    // The argument the body is: named by `body`, `data` when none is named.
    std::string key = "data";
    if (const auto named = message->find("body"); named != message->end()) {
        if (!named->is_string() || named->get<std::string>().empty()) {
            return std::string("a message with a body names no argument for it");
        }
        key = named->get<std::string>();
        // The field that names the body is removed, so only the arguments reach the command.
        message->erase("body");
    }
    Json& args = (*message)["args"];
    // A missing args, inserted as null by operator[], becomes an empty object.
    if (args.is_null()) args = Json::object();
    // Arguments of another shape are the command's to refuse; the body then goes nowhere.
    if (args.is_object()) {
        const std::string_view body = rest.substr(end + 1);
        // The header {"kind":"invoke","name":"save","args":{"path":"a"},"body":"text"} followed by
        // a document gives args {"path":"a","text":document}; an argument of the same name is
        // overwritten.
        args[key] = isValidUtf8(body) ? std::string(body) : toUtf8Lossy(body);
    }
    return parsed;
}

std::variant<PageMessage, std::string> decodePageMessage(std::optional<std::string_view> jsonText) {
    if (!jsonText) return std::string("malformed bridge message: not a JSON value");
    auto parsed = parsePageJson(*jsonText);
    if (const auto* reason = std::get_if<std::string>(&parsed)) return "malformed bridge message: " + *reason;
    return decodeParsedMessage(std::move(std::get<Json>(parsed)));
}

std::variant<PageMessage, std::string> decodeParsedMessage(Json message) {
    // A field that is missing or not a text reads as empty.
    const auto field = [&](const char* key) -> std::string {
        if (!message.is_object()) return {};
        const auto it = message.find(key);
        return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string kind = field("kind");
    if (kind == "setTitle") return PageMessage{SetTitleMessage{field("text")}};
    if (kind == "language") return PageMessage{LanguageMessage{field("text")}};
    // Any other kind, including a missing one, is refused with this text.
    if (kind != "invoke") return std::string("unknown bridge message");
    // Moved, not copied: the arguments may hold a whole document.
    const auto args = message.find("args");
    // Without args the command gets an empty object; args of another shape, such as an array, pass
    // through for the command to refuse.
    return PageMessage{InvokeMessage{field("name"), args != message.end() ? std::move(*args) : Json::object()}};
}

std::string answerText(const Json& id, bool ok, std::string_view text) {
    const std::string idText = encodeAnswer(id);
    // The value text is inserted as it stands, so it must already be one JSON value: id "k:3" with
    // text null gives {"id":"k:3","ok":true,"value":null}.
    if (ok) return "{\"id\":" + idText + ",\"ok\":true,\"value\":" + std::string(text) + "}";
    Json answer = Json::object();
    answer["id"] = id;
    answer["ok"] = false;
    // An error goes through the JSON writer, so its text is escaped.
    answer["error"] = std::string(text);
    return encodeAnswer(answer);
}

// The text is written compactly, and invalid UTF-8 in its strings becomes U+FFFD instead of
// throwing.
std::string encodeAnswer(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

NavigationDecision decideNavigation(const NavigationRequest& request) {
    // Only an ordinary navigation to the app's own page stays; a new window for it does not.
    if (request.kind == NavigationKind::Navigation && isOwnPage(request.address)) return NavigationDecision::Stay;
    const bool userLink = request.linkClicked || request.kind == NavigationKind::NewWindow;
    // A link the user followed, or a new window, goes to the browser only when it has an address
    // and refuseNonWebAddress returns false for it; everything else is refused.
    if (userLink && request.address && !refuseNonWebAddress(*request.address)) return NavigationDecision::OpenInBrowser;
    return NavigationDecision::Refuse;
}

std::vector<int> keptContextMenu(bool editable, const std::vector<MenuAction>& items) {
    std::vector<int> kept;
    // A target that is not editable gets no menu at all.
    if (!editable) return kept;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == MenuAction::Other) continue;
        // Select All stands apart from the clipboard entries, as in every text field's menu.
        if (items[i] == MenuAction::SelectAll && !kept.empty()) kept.push_back(kMenuSeparator);
        kept.push_back(static_cast<int>(i));
    }
    return kept;
}

}  // namespace plotmarch::bridge
