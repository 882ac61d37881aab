/*
 * Ties tasks, timers and signal handlers to GLib's main loop. Each task is stored on the heap as
 * the source's callback data and freed by the source's destroy notify. runAfter and after return
 * holders that destroy their source when dropped, while post leaves the source to the context
 * alone. SignalConnection keeps a reference to its object so it can disconnect later. GlibUiThread
 * keeps the context that was thread-default when it was built.
 */
#include "gtk/main_loop.h"

#include <utility>

#include "gtk/callback_guard.h"

namespace plotmarch {
namespace {

using Task = std::function<void()>;

gboolean runTaskOnce(gpointer data) {
    // Guarded so no exception unwinds into GLib. Removing the source makes every task run once.
    guarded("a main loop task", [data] { (*static_cast<Task*>(data))(); });
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<Task*>(data); }

// The task is owned by the source and freed with it, also when the source is destroyed while it runs.
GSource* attach(GSource* source, GMainContext* context, Task task) {
    g_source_set_callback(source, &runTaskOnce, new Task(std::move(task)), &deleteTask);
    g_source_attach(source, context);
    return source;
}

}  // namespace

SourceHolder runAfter(guint delayMs, std::function<void()> task) {
    // A null thread-default context means the global default one to g_source_attach.
    return SourceHolder(attach(g_timeout_source_new(delayMs), g_main_context_get_thread_default(), std::move(task)));
}

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
    : instance_(G_OBJECT(g_object_ref(instance))), id_(g_signal_connect(instance, signal, handler, data)) {}

void SignalConnection::disconnect() {
    // A disposed object has dropped its handlers already.
    if (instance_ && id_ && g_signal_handler_is_connected(instance_.get(), id_)) {
        g_signal_handler_disconnect(instance_.get(), id_);
    }
    // Reset afterwards, so a later call or the destructor does nothing.
    id_ = 0;
    instance_.reset();
}

// Referenced once here, so tasks posted from any thread run on the builder's context.
GlibUiThread::GlibUiThread() : context_(g_main_context_ref_thread_default()) {}

// Microseconds to milliseconds, truncated. For example, 2,500,700 µs gives 2500 ms.
std::chrono::milliseconds GlibUiThread::now() const { return std::chrono::milliseconds(g_get_monotonic_time() / 1000); }

std::unique_ptr<Pending> GlibUiThread::after(std::chrono::milliseconds delay, std::function<void()> task) {
    GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
    return std::make_unique<SourceHolder>(attach(source, context_.get(), std::move(task)));
}

void GlibUiThread::post(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    attach(source, context_.get(), std::move(task));
    // Drops the local reference; the attached context keeps the source until the task has run.
    g_source_unref(source);
}

}  // namespace plotmarch
