#pragma once
// GLib calls our callbacks from C; an exception must never unwind through it. Each callback body
// that can throw runs inside `guarded`, which reports the fault and gives the callback's
// fallback answer instead.

#include <cstdio>
#include <exception>
#include <type_traits>

namespace plotmarch {

inline void reportCallbackFault(const char* where, const char* what) noexcept {
    std::fprintf(stderr, "Plotmarch: unexpected error in %s: %s\n", where, what);
}

template <typename Result, typename Body>
Result guarded(const char* where, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        reportCallbackFault(where, e.what());
    } catch (...) {
        reportCallbackFault(where, "unknown exception");
    }
    return fallback;
}

template <typename Body>
void guarded(const char* where, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        reportCallbackFault(where, e.what());
    } catch (...) {
        reportCallbackFault(where, "unknown exception");
    }
}

}  // namespace plotmarch
