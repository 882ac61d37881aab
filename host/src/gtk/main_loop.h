#pragma once
// Owners for what is attached to GLib's main loop: timers and signal connections end with their
// holder, and the window's thread as `UiThread` on the main context.

#include <glib-object.h>
#include <glib.h>

#include <functional>
#include <memory>
#include <utility>

#include "gtk/gobject_ptr.h"
#include "platform/ui_thread.h"

namespace plotmarch {

// A main-loop source that is removed when its holder goes, unless it has already ended.
class SourceHolder : public Pending {
public:
    SourceHolder() = default;
    explicit SourceHolder(GSource* source) : source_(source) {}
    ~SourceHolder() override { reset(); }
    SourceHolder(SourceHolder&& other) noexcept = default;
    SourceHolder& operator=(SourceHolder&& other) noexcept {
        reset();
        source_ = std::move(other.source_);
        return *this;
    }
    SourceHolder(const SourceHolder&) = delete;
    SourceHolder& operator=(const SourceHolder&) = delete;

    void reset() {
        if (source_) g_source_destroy(source_.get());
        source_.reset();
    }
    explicit operator bool() const { return source_ && !g_source_is_destroyed(source_.get()); }

private:
    GHandle<GSource, g_source_unref> source_;
};

// Runs `task` once after `delayMs` on the thread-default main context.
SourceHolder runAfter(guint delayMs, std::function<void()> task);

// A signal handler that is disconnected when its holder goes (if the object still has it).
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data);
    ~SignalConnection() { disconnect(); }
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        disconnect();
        instance_ = std::move(other.instance_);
        id_ = std::exchange(other.id_, 0);
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    void disconnect();

private:
    GObjectPtr<GObject> instance_;  // held so the handler can still be looked up
    gulong id_ = 0;
};

// The thread that made it, on its thread-default main context.
class GlibUiThread : public UiThread {
public:
    GlibUiThread();
    std::chrono::milliseconds now() const override;
    std::unique_ptr<Pending> after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void post(std::function<void()> task) override;

private:
    GHandle<GMainContext, g_main_context_unref> context_;
};

}  // namespace plotmarch
