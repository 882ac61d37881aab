#pragma once
// Remembers the size, position and maximised state of the windows in a small key file in the
// user's configuration folder, and gives a new window the last one's. The file is replaced whole
// (written beside it, then renamed), so it is never half-written.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gtk/main_loop.h"
#include "windows/placement.h"

namespace plotmarch {

// `$XDG_CONFIG_HOME/com.plotmarch.app/window.ini`
std::string windowPlacementFile();

class WindowPlacementKeeper {
public:
    // Gives `window` (not yet shown) the saved placement, its position only when `withPosition`
    // (the first window; later ones are placed by the window manager), and saves the window's
    // placement to `file` when it goes.
    WindowPlacementKeeper(GtkWindow* window, std::string file, bool withPosition);
    WindowPlacementKeeper(const WindowPlacementKeeper&) = delete;
    WindowPlacementKeeper& operator=(const WindowPlacementKeeper&) = delete;

private:
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);
    void note();
    void save() const;

    GtkWindow* window_;
    std::string file_;
    WindowPlacement placement_;
    bool seen_ = false;  // the window has been configured at least once
    std::vector<SignalConnection> signals_;
};

}  // namespace plotmarch
