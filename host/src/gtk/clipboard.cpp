#include "gtk/clipboard.h"

#include <gtk/gtk.h>

#include <array>
#include <utility>

namespace plotmarch {
namespace {

// What the clipboard hands out while it is ours; GTK frees it when another owner takes over.
struct OfferedImage {
    std::string png;
    std::string svg;
};

enum Target : guint { kPng, kSvg };

std::array<GtkTargetEntry, 2> targets() {
    return {{{const_cast<gchar*>("image/png"), 0, kPng}, {const_cast<gchar*>("image/svg+xml"), 0, kSvg}}};
}

void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* image = static_cast<const OfferedImage*>(data);
    const std::string& bytes = info == kPng ? image->png : image->svg;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

void release(GtkClipboard*, gpointer data) { delete static_cast<OfferedImage*>(data); }

}  // namespace

void GtkImageClipboard::putImage(std::string png, std::string svg, ClipboardAnswer answer) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    auto entries = targets();
    auto* image = new OfferedImage{std::move(png), std::move(svg)};
    if (!gtk_clipboard_set_with_data(clipboard, entries.data(), entries.size(), &give, &release, image)) {
        delete image;
        answer("the clipboard could not be taken");
        return;
    }
    // A clipboard manager, where there is one, keeps a copy after the program has ended.
    gtk_clipboard_set_can_store(clipboard, entries.data(), static_cast<gint>(entries.size()));
    gtk_clipboard_store(clipboard);
    answer(std::nullopt);
}

}  // namespace plotmarch
