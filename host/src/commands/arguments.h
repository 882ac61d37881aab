#pragma once
// Decoding of a host command's named arguments into typed values. A failure is a value too: the
// first argument that does not decode gives the text the page receives, and the command does no
// work.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "commands/command_table.h"
#include "commands/text.h"

namespace plotmarch {

struct ArgumentError {
    std::string text;
};

// A decoded value or the reason it could not be decoded.
template <typename T>
class Decoded {
public:
    Decoded(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a value is a success
    Decoded(ArgumentError error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    T& value() { return std::get<T>(state_); }
    const std::string& error() const { return std::get<ArgumentError>(state_).text; }

private:
    std::variant<T, ArgumentError> state_;
};

inline std::string argumentErrorPrefix(const std::string& command, const std::string& key) {
    return "invalid args `" + key + "` for command `" + command + "`: ";
}

// The argument `key`, which must be present and of type T.
template <typename T>
Decoded<T> argument(const Json& args, const std::string& command, const std::string& key) {
    if (!args.is_object() || !args.contains(key)) {
        return ArgumentError{argumentErrorPrefix(command, key) + "command " + command + " missing required key " + key};
    }
    try {
        return args.at(key).template get<T>();
    } catch (const nlohmann::json::exception& e) {
        // The JSON library reports a wrong type by throwing; its text is the reason the page sees.
        return ArgumentError{argumentErrorPrefix(command, key) + e.what()};
    }
}

// An optional text: a missing key or null reads as nothing.
template <>
inline Decoded<std::optional<std::string>> argument<std::optional<std::string>>(const Json& args,
                                                                                const std::string& command,
                                                                                const std::string& key) {
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) {
        return std::optional<std::string>();
    }
    auto text = argument<std::string>(args, command, key);
    if (!text.ok()) return ArgumentError{text.error()};
    return std::optional<std::string>(std::move(text.value()));
}

// A file path the page sent in its form (see `pathFromPage`): the path's own bytes.
struct FilePath {
    std::string bytes;
};

template <>
inline Decoded<FilePath> argument<FilePath>(const Json& args, const std::string& command, const std::string& key) {
    auto text = argument<std::string>(args, command, key);
    if (!text.ok()) return ArgumentError{text.error()};
    auto bytes = pathFromPage(text.value());
    if (!bytes) return ArgumentError{argumentErrorPrefix(command, key) + "not a file path"};
    return FilePath{std::move(*bytes)};
}

namespace detail {

template <typename... Ts, std::size_t... I>
Decoded<std::tuple<Ts...>> argumentsInOrder(const Json& args, const std::string& command,
                                            const std::array<const char*, sizeof...(Ts)>& keys,
                                            std::index_sequence<I...> /*indices*/) {
    std::tuple<std::optional<Ts>...> parts;
    std::optional<ArgumentError> failure;
    const auto decodeOne = [&](auto& part, auto decoded) {
        if (failure) return;
        if (decoded.ok()) {
            part = std::move(decoded.value());
        } else {
            failure = ArgumentError{decoded.error()};
        }
    };
    // Left to right, so the first argument in the list that fails is the one reported.
    (decodeOne(std::get<I>(parts), argument<Ts>(args, command, keys[I])), ...);
    if (failure) return *failure;
    return std::tuple<Ts...>(std::move(*std::get<I>(parts))...);
}

}  // namespace detail

// The arguments named by `keys`, as the types Ts, in order; the first that fails is reported.
template <typename... Ts>
Decoded<std::tuple<Ts...>> arguments(const Json& args, const std::string& command,
                                     const std::array<const char*, sizeof...(Ts)>& keys) {
    return detail::argumentsInOrder<Ts...>(args, command, keys, std::index_sequence_for<Ts...>());
}

// A command handler that decodes its arguments first: `body(respond, values...)` runs only when
// all of them decode; otherwise the command answers the decoding error.
template <typename... Ts, typename Body>
CommandHandler withArguments(std::string command, std::array<const char*, sizeof...(Ts)> keys, Body body) {
    return [command = std::move(command), keys, body = std::move(body)](const Json& args, Responder respond) {
        auto decoded = arguments<Ts...>(args, command, keys);
        if (!decoded.ok()) {
            respond(CommandError{decoded.error()});
            return;
        }
        std::apply([&](auto&... values) { body(respond, std::move(values)...); }, decoded.value());
    };
}

}  // namespace plotmarch
