#include "gtk/desktop.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

#include "commands/text.h"
#include "gtk/gobject_ptr.h"

namespace plotmarch {
namespace {

struct PendingDialog {
    DialogRequest request;
    DialogAnswer answer;
    GtkFileChooserNative* chooser = nullptr;
};

bool hasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < base.size();
}

// The chooser only confirms the name the user typed; once the default extension is added the
// result may name another existing file, so ask about that one here.
bool confirmReplace(const std::string& path) {
    GCharPtr display(g_filename_display_basename(path.c_str()));
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "A file named \u201c%s\u201d already exists. Do you want to replace it?", display.get());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

void openChooser(std::unique_ptr<PendingDialog> pending);

void onResponse(GtkNativeDialog* native, int response, gpointer data) {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr filename(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native)));
        if (filename) chosen = std::string(filename.get());
    }
    g_object_unref(native);
    pending->chooser = nullptr;

    const auto& extensions = pending->request.filter.extensions;
    if (chosen && pending->request.kind == DialogKind::Save && !extensions.empty() && !extensions.front().empty() &&
        !hasExtension(*chosen)) {
        const std::string typed = *chosen;
        chosen = typed + "." + extensions.front();
        if (g_file_test(chosen->c_str(), G_FILE_TEST_EXISTS) && !confirmReplace(*chosen)) {
            // Back to the dialog with the same name, as the chooser does for a refused replacement.
            GCharPtr base(g_path_get_basename(typed.c_str()));
            pending->request.proposedName = toUtf8Lossy(base.get());
            openChooser(std::move(pending));
            return;
        }
    }
    DialogAnswer answer = std::move(pending->answer);
    answer(chosen ? std::optional<std::string>(toUtf8Lossy(*chosen)) : std::nullopt);
}

void openChooser(std::unique_ptr<PendingDialog> pending) {
    const DialogRequest& request = pending->request;
    const bool save = request.kind == DialogKind::Save;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);

    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter.name.c_str());
    for (const auto& ext : request.filter.extensions) {
        gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the floating reference
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);

    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        if (request.proposedName)
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.proposedName->c_str());
    }
    // Not modal and without a parent: the main window stays usable while the dialog is open.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), FALSE);
    pending->chooser = chooser;
    g_signal_connect(chooser, "response", G_CALLBACK(onResponse), pending.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void GtkFileDialogs::show(const DialogRequest& request, DialogAnswer answer) {
    auto pending = std::make_unique<PendingDialog>();
    pending->request = request;
    pending->answer = std::move(answer);
    openChooser(std::move(pending));
}

std::optional<std::string> GioUrlOpener::open(const std::string& url) {
    GErrorOut error;
    // The address goes to the default handler as one argument; no shell ever sees it.
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error)) {
        return std::string(error.get() ? error.get()->message : "the address could not be handed over");
    }
    return std::nullopt;
}

}  // namespace plotmarch
