/*
 * Restores a GTK window's saved size, position and maximised state from a GLib key file, fitted to
 * the current monitors' work areas, then follows the window through its signals and writes its
 * state back when it is destroyed. The constructor restores first and then connects three
 * handlers. Configure events record the unmaximised frame, window-state events record the
 * maximised flag, and destroy saves the file and drops the connections. `note` skips maximised
 * windows, so the frame saved is the one the window returns to.
 */
#include "gtk/window_placement.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "app/identity.h"
#include "gtk/callback_guard.h"
#include "gtk/gobject_ptr.h"

namespace plotmarch {
namespace {

constexpr const char* kGroup = "Window";

using KeyFilePtr = GHandle<GKeyFile, g_key_file_unref>;

// Gives nothing when the file is missing or unreadable, or when any of the four integers is absent
// or not an integer. A missing or malformed "maximized" key only reads as false, because its error
// is ignored.
std::optional<WindowPlacement> readPlacement(const std::string& file) {
    KeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    int values[4] = {};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        GErrorOut error;
        values[i] = g_key_file_get_integer(keys.get(), kGroup, names[i], error);
        if (error.get()) return std::nullopt;
    }
    // The values come in the order of `names`, which matches the field order of the frame: x, y,
    // width, height.
    WindowPlacement placement{{values[0], values[1], values[2], values[3]}, false};
    placement.maximised = g_key_file_get_boolean(keys.get(), kGroup, "maximized", nullptr) == TRUE;
    return placement;
}

// Each monitor's work area as GDK reports it, in GDK's monitor order; this is the list
// `restorePlacement` checks the saved frame against.
std::vector<ScreenRect> monitorAreas(GtkWindow* window) {
    std::vector<ScreenRect> out;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        out.push_back({area.x, area.y, area.width, area.height});
    }
    return out;
}

}  // namespace

std::string windowPlacementFile() {
    return std::string(g_get_user_config_dir()) + "/" + AppIdentity::kIdentifier + "/window.ini";
}

WindowPlacementKeeper::WindowPlacementKeeper(GtkWindow* window, std::string file, bool withPosition)
    : window_(window), file_(std::move(file)) {
    // Without a readable saved placement, the window keeps its own default size and the window
    // manager's placement.
    if (auto saved = readPlacement(file_)) {
        const RestoredPlacement restored = restorePlacement(*saved, monitorAreas(window_));
        gtk_window_set_default_size(window_, restored.width, restored.height);
        if (withPosition && restored.position) gtk_window_move(window_, restored.position->x, restored.position->y);
        if (restored.maximised) gtk_window_maximize(window_);
    }
    // The keeper goes to each handler as raw user data, so it must stay at this address while they
    // are connected; this is why copying is deleted.
    signals_.emplace_back(window_, "configure-event", G_CALLBACK(&WindowPlacementKeeper::onConfigure), this);
    signals_.emplace_back(window_, "window-state-event", G_CALLBACK(&WindowPlacementKeeper::onWindowState), this);
    signals_.emplace_back(window_, "destroy", G_CALLBACK(&WindowPlacementKeeper::onDestroy), this);
}

void WindowPlacementKeeper::note() {
    // A maximised window keeps the size it will go back to.
    if (placement_.maximised) return;
    gtk_window_get_position(window_, &placement_.frame.x, &placement_.frame.y);
    gtk_window_get_size(window_, &placement_.frame.width, &placement_.frame.height);
    // `seen_` is set only here. A window destroyed before any unmaximised configure event writes
    // nothing, and the previous file stays as it was.
    seen_ = true;
}

gboolean WindowPlacementKeeper::onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    guarded("noting the window's place", [self] { static_cast<WindowPlacementKeeper*>(self)->note(); });
    // Returning FALSE lets GTK's other handlers of the event run as well.
    return FALSE;
}

gboolean WindowPlacementKeeper::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    guarded("noting the window's state", [&] {
        auto* keeper = static_cast<WindowPlacementKeeper*>(self);
        // The flag follows every state change. After the window is unmaximised, the next configure
        // event records the frame again.
        keeper->placement_.maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    });
    return FALSE;
}

void WindowPlacementKeeper::onDestroy(GtkWidget*, gpointer self) {
    guarded("saving the window's place", [self] {
        auto* keeper = static_cast<WindowPlacementKeeper*>(self);
        keeper->save();
        // The handlers are disconnected only after `save` has read the last state, and `window_`
        // is cleared so nothing reaches the destroyed window.
        keeper->signals_.clear();
        keeper->window_ = nullptr;
    });
}

void WindowPlacementKeeper::save() const {
    if (!seen_) return;
    GCharPtr folder(g_path_get_dirname(file_.c_str()));
    // The folder is created for the user alone (0700). If it cannot be created, nothing is saved
    // and nothing is reported.
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
    KeyFilePtr keys(g_key_file_new());
    g_key_file_set_integer(keys.get(), kGroup, "x", placement_.frame.x);
    g_key_file_set_integer(keys.get(), kGroup, "y", placement_.frame.y);
    g_key_file_set_integer(keys.get(), kGroup, "width", placement_.frame.width);
    g_key_file_set_integer(keys.get(), kGroup, "height", placement_.frame.height);
    g_key_file_set_boolean(keys.get(), kGroup, "maximized", placement_.maximised ? TRUE : FALSE);
    // Written to a temporary file beside it and renamed over it.
    GErrorOut error;
    // On failure the only trace is a message on stderr; the old file, if any, is left in place.
    if (!g_key_file_save_to_file(keys.get(), file_.c_str(), error)) {
        std::fprintf(stderr, "%s: cannot save the window's place: %s\n", AppIdentity::kProductName,
                     error.get() ? error.get()->message : "unknown error");
    }
}

}  // namespace plotmarch
