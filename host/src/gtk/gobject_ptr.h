#pragma once
// Owning holders for GLib and GObject handles.

#include <glib-object.h>

#include <memory>

namespace plotmarch {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Any other GLib-style handle with its own release function, e.g.
// `GHandle<GSource, g_source_unref>` or `GHandle<WebKitUserScript, webkit_user_script_unref>`.
template <typename T, void (*Release)(T*)>
struct ReleaseWith {
    void operator()(T* handle) const {
        if (handle) Release(handle);
    }
};
template <typename T, void (*Release)(T*)>
using GHandle = std::unique_ptr<T, ReleaseWith<T, Release>>;

// A GList that owns its GObject elements.
struct GObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

// Collects a GError out-parameter into an owning holder.
class GErrorOut {
public:
    ~GErrorOut() { holder_.reset(error_); }
    operator GError**() { return &error_; }
    GError* get() const { return error_; }

private:
    GError* error_ = nullptr;
    GErrorPtr holder_;
};

}  // namespace plotmarch
