// Plotmarch: a flowchart editor. The host opens the main window with the editor page compiled
// into the program and answers the page's host commands. No command-line argument is read.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "commands/command_table.h"
#include "gtk/background.h"
#include "gtk/desktop.h"
#include "gtk/main_window.h"

int main() {
    using namespace plotmarch;
    try {
        // First made, last gone: saves still queued when the window closes are finished.
        GlibBackgroundRunner background;
        GtkFileDialogs dialogs;
        GioUrlOpener opener;
        const CommandTable commands = makeCommandTable(dialogs, opener, background);

        if (!gtk_init_check(nullptr, nullptr)) {
            std::fprintf(stderr, "%s: error while running the application: cannot open the display\n",
                         AppIdentity::kProductName);
            return EXIT_FAILURE;
        }
        g_set_prgname(AppIdentity::kIdentifier);
        g_set_application_name(AppIdentity::kProductName);

        MainWindow window(commands, opener);
        window.show();
        gtk_main();
        return EXIT_SUCCESS;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: error while running the application: %s\n", AppIdentity::kProductName, e.what());
        return EXIT_FAILURE;
    }
}
