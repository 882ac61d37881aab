#pragma once
// GTK and GIO implementations of the desktop interfaces.

#include <gtk/gtk.h>

#include <memory>

#include "gtk/gobject_ptr.h"
#include "platform/dialogs.h"
#include "platform/window.h"

namespace plotmarch {

// The dialogs of one window: file choosers and question boxes, modal to it, one at a time. A
// request while one is open answers nothing at once; closing the window answers the open one.
class WindowDialogs final : public FileDialogs {
public:
    explicit WindowDialogs(GtkWindow* parent) : parent_(parent) {}
    ~WindowDialogs() override { cancel(); }
    WindowDialogs(const WindowDialogs&) = delete;
    WindowDialogs& operator=(const WindowDialogs&) = delete;

    void show(const DialogRequest& request, DialogAnswer answer) override;
    void ask(const QuestionRequest& request, QuestionAnswer answer);
    // Closes the open dialog, if any, answering it with nothing.
    void cancel();
    bool busy() const { return chooser_ || confirming_ || question_; }

private:
    void openChooser();
    bool confirmReplace(const std::string& path);
    static void onChooserResponse(GtkNativeDialog* native, int response, gpointer self);
    static void onQuestionResponse(GtkDialog* box, int response, gpointer self);
    void chooserAnswered(GtkNativeDialog* native, int response);
    void questionAnswered(GtkDialog* box, int response);

    GtkWindow* parent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GObjectPtr<GtkFileChooserNative> chooser_;
    bool confirming_ = false;
    DialogRequest request_;
    DialogAnswer fileAnswer_;
    GtkWidget* question_ = nullptr;
    int buttonCount_ = 0;
    QuestionAnswer questionAnswer_;
};

class GioUrlOpener final : public UrlOpener {
public:
    std::optional<std::string> open(const std::string& url) override;
};

}  // namespace plotmarch
