/*
 * Gives each window one modal dialog at a time: a native file chooser, a replace question run in a
 * nested loop, or a question box. busy() checks all three. show and ask store the answer and open
 * the dialog. GTK responses reach static trampolines that guard against exceptions, and the member
 * handlers clear their state before they answer. That way an answer may open the next dialog.
 * cancel tears everything down and answers with nothing. GioUrlOpener hands an address to the
 * desktop's default handler.
 */
#include "gtk/desktop.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "app/identity.h"
#include "commands/text.h"
#include "gtk/callback_guard.h"
#include "gtk/gobject_ptr.h"

namespace plotmarch {
namespace {

// Looks only at the last path component. For example, "/a/chart.svg" gives true, "/a/.profile"
// gives false because its only dot leads, and "/a/chart." gives false because nothing follows the
// dot.
bool hasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < base.size();
}

}  // namespace

// The chooser only confirms the name the user typed; once the default extension is added the
// result may name another existing file, so ask about that one here.
bool WindowDialogs::confirmReplace(const std::string& path) {
    GCharPtr display(g_filename_display_basename(path.c_str()));
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "A file named \u201c%s\u201d already exists. Do you want to replace it?", display.get());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    // Cancel is the default, so pressing Enter keeps the existing file.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // Blocks in a nested main loop until the user answers.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

void WindowDialogs::onChooserResponse(GtkNativeDialog* native, int response, gpointer data) {
    auto* self = static_cast<WindowDialogs*>(data);
    guarded("the file dialog's answer", [&] { self->chooserAnswered(native, response); });
}

void WindowDialogs::chooserAnswered(GtkNativeDialog* native, int response) {
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr filename(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native)));
        if (filename) chosen = std::string(filename.get());
    }
    // Dropped before any answer, so the answer, or the reopening below, finds no chooser open.
    chooser_.reset();

    const auto& extensions = request_.filter.extensions;
    // Only for a save with a first filter extension and a typed name that has none. For example,
    // "/tmp/chart" with the extension "svg" becomes "/tmp/chart.svg".
    if (chosen && request_.kind == DialogKind::Save && !extensions.empty() && !extensions.front().empty() &&
        !hasExtension(*chosen)) {
        const std::string typed = *chosen;
        chosen = typed + "." + extensions.front();
        // The question runs a nested main loop: the window may close meanwhile, which answers and
        // may delete this object.
        const std::weak_ptr<bool> alive = alive_;
        confirming_ = true;
        // Only asks when the extended name already exists.
        const bool replace = !g_file_test(chosen->c_str(), G_FILE_TEST_EXISTS) || confirmReplace(*chosen);
        // Expired means this object was deleted during the question, so no member may be touched.
        if (alive.expired()) return;
        confirming_ = false;
        // cancel may have answered already during the nested loop.
        if (!fileAnswer_) return;
        if (!replace) {
            // Back to the dialog with the same name, as the chooser does for a refused replacement.
            GCharPtr base(g_path_get_basename(typed.c_str()));
            // The chooser's current name is UTF-8 text, and a file name need not be.
            request_.proposedName = toUtf8Lossy(base.get());
            openChooser();
            return;
        }
    }
    // Cleared before the call, so a new request made from inside the answer keeps its own answer.
    DialogAnswer answer = std::exchange(fileAnswer_, nullptr);
    if (answer) answer(chosen);
}

void WindowDialogs::openChooser() {
    const bool save = request_.kind == DialogKind::Save;
    chooser_.reset(gtk_file_chooser_native_new(
        nullptr, parent_, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    GtkFileChooserNative* chooser = chooser_.get();

    const auto addFilter = [chooser](const FileFilter& wanted) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, wanted.name.c_str());
        for (const auto& ext : wanted.extensions) {
            gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the floating reference
        return filter;
    };
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), addFilter(request_.filter));
    for (const auto& more : request_.moreFilters) addFilter(more);

    if (save) {
        // The chooser confirms only the typed name. A name that gains an extension is checked in
        // chooserAnswered.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        if (request_.proposedName)
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request_.proposedName->c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Connected with this as the data, which is how cancel and the answer disconnect it.
    g_signal_connect(chooser, "response", G_CALLBACK(&WindowDialogs::onChooserResponse), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void WindowDialogs::show(const DialogRequest& request, DialogAnswer answer) {
    // Only one dialog at a time: a second request gets nothing at once, and the open dialog is
    // left as it is.
    if (busy()) {
        answer(std::nullopt);
        return;
    }
    request_ = request;
    fileAnswer_ = std::move(answer);
    openChooser();
}

void WindowDialogs::onQuestionResponse(GtkDialog* box, int response, gpointer data) {
    auto* self = static_cast<WindowDialogs*>(data);
    guarded("the question's answer", [&] { self->questionAnswered(box, response); });
}

void WindowDialogs::questionAnswered(GtkDialog* box, int response) {
    const int buttons = buttonCount_;
    // Cleared before the destroy, so the destroy handler does not answer a second time.
    question_ = nullptr;
    g_signal_handlers_disconnect_by_data(box, this);
    gtk_widget_destroy(GTK_WIDGET(box));
    QuestionAnswer answer = std::exchange(questionAnswer_, nullptr);
    // Response ids are button indices. With two buttons, 1 gives 1, while a negative id such as a
    // closed window gives nothing.
    if (answer) answer(response >= 0 && response < buttons ? std::optional<int>(response) : std::nullopt);
}

void WindowDialogs::ask(const QuestionRequest& request, QuestionAnswer answer) {
    if (busy()) {
        answer(std::nullopt);
        return;
    }
    GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                            request.message.c_str());
    if (!request.detail.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", request.detail.c_str());
    }
    gtk_window_set_title(GTK_WINDOW(box), AppIdentity::kProductName);
    // Plain labels: the page's texts are shown as given, without mnemonics.
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(request.buttons[i].c_str());
        gtk_widget_set_can_default(button, TRUE);
        gtk_widget_show(button);
        gtk_dialog_add_action_widget(GTK_DIALOG(box), button, static_cast<int>(i));
    }
    // Response 0, the first button, is the default.
    gtk_dialog_set_default_response(GTK_DIALOG(box), 0);
    question_ = box;
    buttonCount_ = static_cast<int>(request.buttons.size());
    questionAnswer_ = std::move(answer);
    g_signal_connect(box, "response", G_CALLBACK(&WindowDialogs::onQuestionResponse), this);
    // Destroyed by anything but its answer (the window's own closing answers first): no choice.
    g_signal_connect(box, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                         auto* self = static_cast<WindowDialogs*>(data);
                         // Ignores a box this object has already let go of.
                         if (self->question_ != gone) return;
                         self->question_ = nullptr;
                         if (QuestionAnswer answer = std::exchange(self->questionAnswer_, nullptr))
                             answer(std::nullopt);
                     }),
                     this);
    gtk_window_present(GTK_WINDOW(box));
}

void WindowDialogs::cancel() {
    if (chooser_) {
        // Moved out so chooser_ is empty at once, and the reference is dropped after the destroy,
        // at the end of the block.
        const GObjectPtr<GtkFileChooserNative> chooser = std::move(chooser_);
        g_signal_handlers_disconnect_by_data(chooser.get(), this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
    }
    if (question_) {
        GtkWidget* box = std::exchange(question_, nullptr);
        // Handlers go before the destroy, so the destroy handler does not answer. The answer goes
        // out once, below.
        g_signal_handlers_disconnect_by_data(box, this);
        gtk_widget_destroy(box);
    }
    // Answers go out only after the widgets are gone, so an answer may open a new dialog.
    if (DialogAnswer answer = std::exchange(fileAnswer_, nullptr)) answer(std::nullopt);
    if (QuestionAnswer answer = std::exchange(questionAnswer_, nullptr)) answer(std::nullopt);
}

std::optional<std::string> GioUrlOpener::open(const std::string& url) {
    GErrorOut error;
    // The address goes to the default handler as one argument; no shell ever sees it.
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error)) {
        // Falls back to a fixed text when GIO set no error.
        return std::string(error.get() ? error.get()->message : "the address could not be handed over");
    }
    return std::nullopt;
}

}  // namespace plotmarch
