#pragma once
// The one main window: a GTK window whose whole client area is the web view showing the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/command_table.h"
#include "gtk/gobject_ptr.h"
#include "platform/dialogs.h"

namespace plotmarch {

struct AppIdentity {
    static constexpr const char* kProductName = "Plotmarch";
    static constexpr const char* kVersion = "1.1.0";
    static constexpr const char* kIdentifier = "com.plotmarch.app";
};

inline constexpr const char* kScheme = "plotmarch";
inline constexpr const char* kOrigin = "plotmarch://app";

class MainWindow {
public:
    MainWindow(const CommandTable& commands, UrlOpener& opener);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();

private:
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
    static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer self);
    static void onViewClose(WebKitWebView*, gpointer self);

    bool isOwnPage() const;

    const CommandTable& commands_;
    UrlOpener& opener_;
    bool automation_ = false;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    GtkWidget* window_ = nullptr;  // owned by GTK once shown; destroyed with the program
    WebKitWebView* view_ = nullptr;
};

}  // namespace plotmarch
