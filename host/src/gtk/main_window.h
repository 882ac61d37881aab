#pragma once
// One editor window: a GTK window whose whole client area is the web view showing the page, with
// its own host commands, dialogs, recovery copy and start-up file. The page protocol itself lives
// in bridge/; this is the WebKitGTK backend that carries its messages.

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/identity.h"
#include "bridge/page_bridge.h"
#include "bridge/scheme.h"
#include "commands/command_table.h"
#include "gtk/clipboard.h"
#include "gtk/desktop.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_loop.h"
#include "gtk/window_placement.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "windows/close_guard.h"
#include "windows/crash_reload.h"
#include "windows/recovery.h"

namespace plotmarch {

class MainWindow;

// What every window shares with the others: the web context, the link opener, the recovery
// folder, and the application that keeps the windows.
struct WindowServices {
    GtkApplication* application = nullptr;
    WebKitWebContext* context = nullptr;
    UrlOpener* opener = nullptr;
    BackgroundRunner* background = nullptr;
    RecoveryFolder* recovery = nullptr;
    bool automation = false;
    std::function<void(MainWindow*)> closed;  // the window is gone; delete it when convenient
    // Brings forward a window other than `asking` that has the file open; false when none has.
    std::function<bool(const MainWindow* asking, const std::string& path)> presentOpenDocument;
    // The window's page has loaded for the first time.
    std::function<void(MainWindow*)> loaded;
    // A page told its language.
    std::function<void(const std::string&)> languageChanged;
    // The language the pages last told ("" when none ever did).
    std::function<std::string()> language;
};

class MainWindow final : public WindowContext, public PageWindow {
public:
    MainWindow(const WindowServices& services, std::optional<std::string> startupFile);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();
    WebKitWebView* view() const { return view_.get(); }

    // WindowContext
    void askQuestion(const QuestionRequest& request, QuestionAnswer answer) override;
    void closeWindow() override;
    StartupState takeStartupState() override;
    bool presentOtherWindowWith(const std::string& path) override;

    // Whether this window's document is the file with this device and inode.
    bool holdsFile(dev_t device, ino_t inode) const;
    void present();

    // PageWindow
    std::optional<std::string> pageAddress() const override;
    bool isOpen() const override { return !destroyed_; }
    void setTitle(const std::string& text) override;
    void setLanguage(const std::string& language) override;

    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer);

private:
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                  gpointer self);
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void onViewClose(WebKitWebView*, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
    static void onCloseAnswer(GObject* view, GAsyncResult* result, gpointer answer);
    static void onDestroy(GtkWidget*, gpointer self);
    static void onAlertResponse(GtkDialog* box, int response, gpointer);

    void loadPage();
    // A call the page posted to the scheme with this one-time key.
    void receivePostedCall(WebKitURISchemeRequest* request, const std::string& token);
    // Shows the print dialog for the page; whether the user chose to print.
    bool printPage();
    // Asks the page whether it keeps the window open.
    std::unique_ptr<Pending> askPageToClose(std::function<void(PageCloseAnswer)> answer);
    // Hands one text to the page's bridge script.
    void sendToPage(const std::string& text);
    void connect(gpointer instance, const char* signal, GCallback handler);
    // Closes the window now; `clean` when the page said it has no edits, so its recovery copy goes.
    void closeNow(bool clean);
    void runSoon(std::function<void(MainWindow&)> task);

    WindowServices services_;
    int number_;
    std::optional<std::string> startupFile_;
    // The file the window's document was last read from or written to (or is about to be read from).
    std::optional<std::string> currentFile_;
    bool loadedOnce_ = false;
    GlibUiThread uiThread_;
    CrashReload crash_;

    CommandTable commands_;
    std::unique_ptr<bridge::PageBridge> bridge_;
    GObjectPtr<WebKitUserContentManager> content_;
    // Run before the page's own scripts by tests of the real program (only under automation).
    std::string testScript_;
    // The keys the current page may post calls with.
    bridge::CallTokens callTokens_;
    GtkWidget* window_ = nullptr;  // owned by GTK
    // The window's own group: its modal dialogs hold up no other window.
    GObjectPtr<GtkWindowGroup> group_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<WindowDialogs> dialogs_;
    GtkImageClipboard clipboard_;
    std::unique_ptr<WindowPlacementKeeper> placement_;

    bool closeAllowed_ = false;
    bool destroyed_ = false;
    CloseGuard closeGuard_;
    std::vector<SignalConnection> signals_;
    std::shared_ptr<MainWindow*> alive_ = std::make_shared<MainWindow*>(this);
};

}  // namespace plotmarch
