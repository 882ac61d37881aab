#include "gtk/main_window.h"

#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/trace.h"
#include "bridge/protocol.h"
#include "bridge/scheme.h"
#include "commands/clipboard_commands.h"
#include "gtk/callback_guard.h"
#include "gtk/page_fonts.h"
#include "windows/window_commands.h"

namespace plotmarch {
namespace {

// The page's function that takes the host's texts; the bridge script defines it.
constexpr const char* kReceiveFunction = "window.__plotmarchReceive";

// The WebKitGTK side of the bridge script: texts go out through the script message handler and
// come back as a call of the receive function.
bridge::ScriptChannel webkitChannel() {
    return {std::string("(() => { const handler = window.webkit && window.webkit.messageHandlers && "
                        "window.webkit.messageHandlers.") +
                bridge::kHandlerName + "; return handler ? (text) => handler.postMessage(text) : null; })()",
            // Configurable so that a benchmark can watch the answers go by.
            "  Object.defineProperty(window, '__plotmarchReceive', { value: receive, writable: false, configurable: "
            "true });",
            // A refusal comes back as its own status; anything else that is not an answer is a failure.
            "(address, text) => fetch(address, { method: 'POST', body: text, cache: 'no-store' }).then((r) => "
            "r.status === 200 ? r.text() : r.status === " +
                std::to_string(bridge::kCallRefused) +
                " ? null : Promise.reject(new Error('the host answered with status ' + r.status)))"};
}

// How many keys a page starts with: a save and a recovery copy may be under way at once.
constexpr int kFirstCallTokens = 4;
// The key of the view's data that leads back to its window.
constexpr const char* kWindowOfView = "plotmarch-window";

// Gives up waiting for a script's result when dropped.
class CancelOnDrop : public Pending {
public:
    CancelOnDrop() : cancellable_(g_cancellable_new()) {}
    ~CancelOnDrop() override { g_cancellable_cancel(cancellable_.get()); }
    CancelOnDrop(const CancelOnDrop&) = delete;
    CancelOnDrop& operator=(const CancelOnDrop&) = delete;
    GCancellable* get() const { return cancellable_.get(); }

private:
    GObjectPtr<GCancellable> cancellable_;
};

using JavascriptResultPtr = GHandle<WebKitJavascriptResult, webkit_javascript_result_unref>;
using UserScriptPtr = GHandle<WebKitUserScript, webkit_user_script_unref>;
using DirPtr = GHandle<GDir, g_dir_close>;
using BytesPtr = GHandle<GBytes, g_bytes_unref>;
using HeadersPtr = GHandle<SoupMessageHeaders, soup_message_headers_unref>;

std::optional<std::string_view> optionalText(const char* text) {
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

void finishSchemeRequest(WebKitURISchemeRequest* request, bridge::SchemeResponse answer) {
    // The bytes keep the body alive without a copy; its pointer and size are taken before
    // ownership passes to them.
    auto owned = std::make_unique<std::string>(std::move(answer.body));
    const char* data = owned->data();
    const gsize length = owned->size();
    const auto size = static_cast<gint64>(length);
    const BytesPtr bytes(g_bytes_new_with_free_func(
        data, length, [](gpointer p) { delete static_cast<std::string*>(p); }, owned.release()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), answer.contentType.c_str());
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
    HeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
    }
    // The response takes over the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bridge::SchemeResponse plainResponse(int status, std::string body) {
    bridge::SchemeResponse answer;
    answer.status = status;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = std::move(body);
    answer.headers = {{"Content-Type", answer.contentType}, {"Cache-Control", "no-store"}};
    return answer;
}

// The whole body of a posted request, or nothing when it cannot be read or passes the limit.
std::optional<std::string> readRequestBody(WebKitURISchemeRequest* request) {
    GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return std::nullopt;
    constexpr gsize kChunk = gsize{1} << 20;
    std::string body;
    for (;;) {
        const size_t had = body.size();
        if (had > bridge::kMaxCallBytes) return std::nullopt;
        body.resize(had + kChunk);
        gsize got = 0;
        GErrorOut error;
        if (!g_input_stream_read_all(stream.get(), body.data() + had, kChunk, &got, nullptr, error)) {
            return std::nullopt;
        }
        body.resize(had + got);
        if (got < kChunk) break;
    }
    if (body.size() > bridge::kMaxCallBytes) return std::nullopt;
    return body;
}

// Finishes a posted call exactly once: with the answer, or, when none was given (the call was
// dropped unread), as refused, so that no request is left waiting.
class PostedCallAnswer {
public:
    explicit PostedCallAnswer(WebKitURISchemeRequest* request)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    ~PostedCallAnswer() {
        guarded("a posted call's refusal", [this] { finish(plainResponse(bridge::kCallRefused, "not answered")); });
    }
    PostedCallAnswer(const PostedCallAnswer&) = delete;
    PostedCallAnswer& operator=(const PostedCallAnswer&) = delete;

    void finish(bridge::SchemeResponse answer) {
        if (!std::exchange(finished_, true)) finishSchemeRequest(request_.get(), std::move(answer));
    }

private:
    GObjectPtr<WebKitURISchemeRequest> request_;
    bool finished_ = false;
};

// Without a GPU render node, GL compositing runs on the software rasteriser, which makes the
// first frames seconds late and every later one slow; drawing without it is much faster there.
bool hasGpuRenderNode() {
    const DirPtr dir(g_dir_open("/dev/dri", 0, nullptr));
    if (!dir) return false;
    while (const char* name = g_dir_read_name(dir.get())) {
        if (g_str_has_prefix(name, "renderD")) {
            const std::string path = std::string("/dev/dri/") + name;
            if (g_access(path.c_str(), R_OK | W_OK) == 0) return true;
        }
    }
    return false;
}

bridge::MenuAction menuAction(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return bridge::MenuAction::Cut;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return bridge::MenuAction::Copy;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return bridge::MenuAction::Paste;
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            return bridge::MenuAction::Delete;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return bridge::MenuAction::SelectAll;
        default:
            return bridge::MenuAction::Other;
    }
}

void addToRecentFiles(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    const std::string exec = std::string(g_get_prgname() ? g_get_prgname() : "plotmarch") + " %f";
    GtkRecentData data{};
    data.mime_type = const_cast<gchar*>(AppIdentity::kDocumentType);
    data.app_name = const_cast<gchar*>(AppIdentity::kProductName);
    data.app_exec = const_cast<gchar*>(exec.c_str());
    gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri.get(), &data);
}

}  // namespace

MainWindow::MainWindow(const WindowServices& services, std::optional<std::string> startupFile)
    : services_(services),
      number_(services.recovery->openWindow()),
      startupFile_(std::move(startupFile)),
      currentFile_(startupFile_),
      crash_(uiThread_, [this] { loadPage(); }),
      closeGuard_(
          uiThread_, [this](std::function<void(PageCloseAnswer)> answer) { return askPageToClose(std::move(answer)); },
          [this](bool clean) { closeNow(clean); }) {
    content_.reset(webkit_user_content_manager_new());
    // Tests of the real program may take over the page's timers before its scripts run, as the browser
    // tests do; only ever under automation, which the environment alone switches on.
    const char* testScript = services_.automation ? std::getenv("PLOTMARCH_TEST_SCRIPT") : nullptr;
    if (testScript) testScript_ = testScript;
    const std::string messageSignal = std::string("script-message-received::") + bridge::kHandlerName;
    connect(content_.get(), messageSignal.c_str(), G_CALLBACK(&MainWindow::onScriptMessage));
    webkit_user_content_manager_register_script_message_handler(content_.get(), bridge::kHandlerName);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", services_.context,
                                              "user-content-manager", content_.get(), "is-controlled-by-automation",
                                              services_.automation ? TRUE : FALSE, nullptr));
    view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    // Calls posted to the scheme come with the view they came from, and so find their window.
    g_object_set_data_full(G_OBJECT(view_.get()), kWindowOfView, new std::weak_ptr<MainWindow*>(alive_),
                           [](gpointer p) { delete static_cast<std::weak_ptr<MainWindow*>*>(p); });
    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The editor pastes copied flowchart text onto its canvas, which is no text field: only the page's own
    // paste command reaches the clipboard there. The view only ever shows the app's own page.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, services_.automation ? TRUE : FALSE);
    if (!hasGpuRenderNode()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    connect(view_.get(), "decide-policy", G_CALLBACK(&MainWindow::onDecidePolicy));
    connect(view_.get(), "script-dialog", G_CALLBACK(&MainWindow::onScriptDialog));
    connect(view_.get(), "context-menu", G_CALLBACK(&MainWindow::onContextMenu));
    connect(view_.get(), "web-process-terminated", G_CALLBACK(&MainWindow::onWebProcessTerminated));
    connect(view_.get(), "close", G_CALLBACK(&MainWindow::onViewClose));
    connect(view_.get(), "load-changed", G_CALLBACK(&MainWindow::onLoadChanged));

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_application(GTK_WINDOW(window_), services_.application);
    gtk_window_set_title(GTK_WINDOW(window_), AppIdentity::kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1200, 800);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    group_.reset(gtk_window_group_new());
    gtk_window_group_add_window(group_.get(), GTK_WINDOW(window_));
    // The first window goes where the last one was; later ones only take its size.
    const bool first = g_list_length(gtk_application_get_windows(services_.application)) <= 1;
    placement_ = std::make_unique<WindowPlacementKeeper>(GTK_WINDOW(window_), windowPlacementFile(), first);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
    connect(window_, "delete-event", G_CALLBACK(&MainWindow::onDeleteEvent));
    connect(window_, "destroy", G_CALLBACK(&MainWindow::onDestroy));

    dialogs_ = std::make_unique<WindowDialogs>(GTK_WINDOW(window_));
    commands_ = makeCommandTable(*dialogs_, *services_.opener, *services_.background);
    addClipboardCommands(commands_, clipboard_, *services_.background);
    addWindowCommands(commands_, *this, *services_.recovery, *services_.background, number_);
    // The system print dialog for what the page shows on paper (its print stylesheet picks the chart).
    // It runs a main loop of its own, so it starts after the message that asked for it has been handled.
    commands_.add("print_page", [this](const Json&, const Responder& respond) {
        runSoon([respond](MainWindow& window) { respond(Json(window.printPage())); });
    });
    bridge_ =
        std::make_unique<bridge::PageBridge>(*this, commands_, *services_.opener, [this](const std::string& path) {
            currentFile_ = path;
            addToRecentFiles(path);
        });

    loadPage();
}

MainWindow::~MainWindow() {
    signals_.clear();
    closeGuard_.end();
    dialogs_->cancel();
    webkit_user_content_manager_unregister_script_message_handler(content_.get(), bridge::kHandlerName);
    if (!destroyed_) {
        gtk_widget_destroy(window_);
        services_.recovery->closeWindow(number_);
    }
}

void MainWindow::connect(gpointer instance, const char* signal, GCallback handler) {
    signals_.emplace_back(instance, signal, handler, this);
}

void MainWindow::loadPage() {
    trace("page-load-requested");
    // The scripts are made afresh at each load: a new page gets keys of its own for posted calls (the
    // last page's are void), and one reloaded after a crash comes back with the window's own document.
    webkit_user_content_manager_remove_all_scripts(content_.get());
    const std::string allow = bridge::ownPagePrefix() + "*";
    const char* allowList[] = {allow.c_str(), nullptr};
    const auto add = [&](const std::string& source) {
        const UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList,
                                                          nullptr));
        webkit_user_content_manager_add_script(content_.get(), script.get());
    };
    callTokens_.clear();
    std::vector<std::string> keys;
    keys.reserve(kFirstCallTokens);
    for (int i = 0; i < kFirstCallTokens; ++i) keys.push_back(callTokens_.issue());
    add(bridge::bridgeScript(webkitChannel(), keys));
    if (!testScript_.empty()) add(testScript_);
    const bool sample = !startupFile_ && !crash_.crashed();
    // Fonts are installed rarely enough that the first answer serves every later load.
    const std::vector<std::pair<std::string, bool>>& fonts = pageFontsFound();
    trace("fonts-known");
    add(bridge::startInfoScript(sample, services_.language ? services_.language() : std::string(), fonts));
    webkit_web_view_load_uri(view_.get(), bridge::entryPageAddress().c_str());
}

void MainWindow::show() {
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
    trace("window-shown");
}

void MainWindow::runSoon(std::function<void(MainWindow&)> task) {
    uiThread_.post([window = std::weak_ptr<MainWindow*>(alive_), task = std::move(task)] {
        if (auto alive = window.lock()) task(**alive);
    });
}

bool MainWindow::printPage() {
    if (destroyed_) return false;
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_.get()));
    return webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(window_)) ==
           WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
}

void MainWindow::askQuestion(const QuestionRequest& request, QuestionAnswer answer) {
    if (destroyed_) {
        answer(std::nullopt);
        return;
    }
    dialogs_->ask(request, std::move(answer));
}

void MainWindow::closeWindow() {
    // After the answer has gone out, and never from inside the message handler.
    runSoon([](MainWindow& window) { window.closeNow(true); });
}

StartupState MainWindow::takeStartupState() {
    // After a crash the page comes back with the document it showed: its file, read again (edits come
    // back through the recovery copy).
    std::optional<std::string> file = std::exchange(startupFile_, std::nullopt);
    if (!file && crash_.crashed()) file = currentFile_;
    return {std::move(file), crash_.crashed()};
}

bool MainWindow::presentOtherWindowWith(const std::string& path) {
    return services_.presentOpenDocument && services_.presentOpenDocument(this, path);
}

bool MainWindow::holdsFile(dev_t device, ino_t inode) const {
    struct stat st {};
    return !destroyed_ && currentFile_ && ::stat(currentFile_->c_str(), &st) == 0 && st.st_dev == device &&
           st.st_ino == inode;
}

void MainWindow::present() {
    if (!destroyed_) gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    static constexpr const char* kLoadEvents[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
    if (event >= 0 && event < 4) trace(kLoadEvents[event]);
    if (event == WEBKIT_LOAD_FINISHED && !std::exchange(self->loadedOnce_, true) && self->services_.loaded) {
        self->services_.loaded(self);
    }
    if (event == WEBKIT_LOAD_COMMITTED) self->crash_.loadCommitted();
}

std::optional<std::string> MainWindow::pageAddress() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? std::optional<std::string>(uri) : std::nullopt;
}

void MainWindow::setTitle(const std::string& text) { gtk_window_set_title(GTK_WINDOW(window_), text.c_str()); }

void MainWindow::setLanguage(const std::string& language) {
    if (services_.languageChanged) services_.languageChanged(language);
}

void MainWindow::onSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
    // Every request is finished, with an error if building the answer fails, so no load hangs.
    const bool answered = guarded("the page file request", false, [request] {
        const char* path = webkit_uri_scheme_request_get_path(request);
        const bridge::SchemeRoute route = bridge::routeSchemeRequest(
            optionalText(webkit_uri_scheme_request_get_http_method(request)), optionalText(path));
        if (route.kind == bridge::SchemeRoute::Kind::Call) {
            // Only a view of one of the windows may post a call; its window checks the key and the page.
            WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
            const auto* window =
                view ? static_cast<std::weak_ptr<MainWindow*>*>(g_object_get_data(G_OBJECT(view), kWindowOfView))
                     : nullptr;
            if (auto alive = window ? window->lock() : nullptr) {
                (*alive)->receivePostedCall(request, route.token);
                return true;
            }
        }
        if (route.kind != bridge::SchemeRoute::Kind::PageFile) {
            finishSchemeRequest(request, plainResponse(bridge::kCallRefused, "refused"));
            return true;
        }
        bridge::SchemeResponse answer = bridge::servePageRequest(optionalText(path));
        if (answer.status != 200) {
            const GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", answer.body.c_str()));
            webkit_uri_scheme_request_finish_error(request, error.get());
            return true;
        }
        finishSchemeRequest(request, std::move(answer));
        return true;
    });
    if (!answered) {
        const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the page file could not be served"));
        webkit_uri_scheme_request_finish_error(request, error.get());
    }
}

void MainWindow::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    guarded("a page message", [&] {
        trace("script-message-start");
        auto* self = static_cast<MainWindow*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(message);
        // The bridge script sends texts only; anything else has no id to answer to.
        if (!jsc_value_is_string(value)) {
            std::fprintf(stderr, "Plotmarch: a page message that is not a text was dropped\n");
            return;
        }
        GCharPtr text(jsc_value_to_string(value));
        trace("script-message");
        // The answer may come later, from a dialog or the background runner, when the window may be gone.
        self->bridge_->receiveText(text.get(),
                                   [window = std::weak_ptr<MainWindow*>(self->alive_)](const std::string& answer) {
                                       if (auto alive = window.lock()) (*alive)->sendToPage(answer);
                                   });
    });
}

void MainWindow::receivePostedCall(WebKitURISchemeRequest* request, const std::string& token) {
    trace("posted-call-start");
    auto answer = std::make_shared<PostedCallAnswer>(request);
    // A key not given to this window's page, or spent: refused unread, and the page sends the call as a
    // message. So is a body that cannot be read whole or passes the limit.
    if (destroyed_ || !callTokens_.redeem(token)) return;
    std::optional<std::string> body = readRequestBody(request);
    if (!body) return;
    trace("posted-call", std::to_string(body->size()));
    bridge_->receiveText(*body, [answer, window = std::weak_ptr<MainWindow*>(alive_)](const std::string& text) {
        // The page's next call gets a key of its own; a window since gone has none to give.
        auto alive = window.lock();
        const std::string next = alive && !(*alive)->destroyed_ ? (*alive)->callTokens_.issue() : std::string();
        answer->finish(bridge::SchemeResponse{200,
                                              "application/json",
                                              bridge::postedAnswerBody(next, text),
                                              {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}});
    });
}

void MainWindow::sendToPage(const std::string& text) {
    if (destroyed_) return;
    const std::string script = bridge::callScript(kReceiveFunction, text);
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    bridge::NavigationRequest request;
    request.address = optionalText(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    request.kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? bridge::NavigationKind::NewWindow
                                                                         : bridge::NavigationKind::Navigation;
    request.linkClicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (self->bridge_->navigate(request) == bridge::NavigationDecision::Stay) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean MainWindow::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    return guarded("the page's alert", gboolean(FALSE), [&]() -> gboolean {
        auto* self = static_cast<MainWindow*>(data);
        // Under automation the driver answers dialogs itself.
        if (self->services_.automation || webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT)
            return FALSE;
        // Alerts as a native message box modal to this window, like every other desktop program. The
        // page is answered at once, not when the box closes: a page held in alert() keeps what it holds
        // (its settings store, shared with every window) and would hold up the other windows, a window
        // handed a file among them. Nothing of the page waits on the answer.
        GtkWidget* box = gtk_message_dialog_new(
            GTK_WINDOW(self->window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", webkit_script_dialog_get_message(dialog));
        gtk_window_set_title(GTK_WINDOW(box), AppIdentity::kProductName);
        g_signal_connect(box, "response", G_CALLBACK(&MainWindow::onAlertResponse), nullptr);
        gtk_window_present(GTK_WINDOW(box));
        return TRUE;
    });
}

void MainWindow::onAlertResponse(GtkDialog* box, int, gpointer) {
    guarded("the alert's answer", [&] { gtk_widget_destroy(GTK_WIDGET(box)); });
}

gboolean MainWindow::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer) {
    // TRUE: no menu at all, also when anything goes wrong.
    return guarded("the context menu", gboolean(TRUE), [menu, hit]() -> gboolean {
        std::vector<GObjectPtr<WebKitContextMenuItem>> items;
        std::vector<bridge::MenuAction> actions;
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
            items.emplace_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(entry)));
            actions.push_back(menuAction(webkit_context_menu_item_get_stock_action(entry)));
        }
        const std::vector<int> kept = bridge::keptContextMenu(webkit_hit_test_result_context_is_editable(hit), actions);
        if (kept.empty()) return TRUE;
        webkit_context_menu_remove_all(menu);
        for (const int index : kept) {
            webkit_context_menu_append(menu, index == bridge::kMenuSeparator ? webkit_context_menu_item_new_separator()
                                                                             : items[static_cast<size_t>(index)].get());
        }
        return FALSE;
    });
}

void MainWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    guarded("the page's crash", [&] {
        auto* self = static_cast<MainWindow*>(data);
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->destroyed_) return;
        // The dead page's questions have no one to answer to any more.
        self->dialogs_->cancel();
        self->closeGuard_.end();
        self->crash_.pageDied();
    });
}

void MainWindow::onViewClose(WebKitWebView*, gpointer data) {
    guarded("closing the view", [&] {
        // Asked for by the driver when its session ends; the page's copy stays for the next start.
        static_cast<MainWindow*>(data)->closeNow(false);
    });
}

gboolean MainWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    return guarded("the window's close request", gboolean(FALSE), [&]() -> gboolean {
        auto* self = static_cast<MainWindow*>(data);
        if (self->closeAllowed_) return FALSE;
        self->closeGuard_.request(webkit_web_view_get_is_web_process_responsive(self->view_.get()) != FALSE);
        return TRUE;
    });
}

std::unique_ptr<Pending> MainWindow::askPageToClose(std::function<void(PageCloseAnswer)> answer) {
    auto asking = std::make_unique<CancelOnDrop>();
    auto held = std::make_unique<std::function<void(PageCloseAnswer)>>(std::move(answer));
    webkit_web_view_evaluate_javascript(view_.get(), bridge::kCloseRequestScript, -1, nullptr, nullptr, asking->get(),
                                        &MainWindow::onCloseAnswer, held.release());
    return asking;
}

void MainWindow::onCloseAnswer(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<std::function<void(PageCloseAnswer)>> answer(
        static_cast<std::function<void(PageCloseAnswer)>*>(data));
    guarded("the page's close answer", [&] {
        GErrorOut error;
        GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error));
        // Cancelled: the wait has ended, and the window may be gone.
        if (error.get() && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // true: the page asks the user and closes itself; false: nothing to keep; a script error: no answer.
        if (!value || !jsc_value_is_boolean(value.get())) {
            (*answer)(PageCloseAnswer::NoAnswer);
        } else {
            (*answer)(jsc_value_to_boolean(value.get()) ? PageCloseAnswer::KeepOpen : PageCloseAnswer::NothingToKeep);
        }
    });
}

void MainWindow::closeNow(bool clean) {
    if (destroyed_) return;
    if (clean) services_.recovery->discard(number_);
    closeAllowed_ = true;
    gtk_widget_destroy(window_);
}

void MainWindow::onDestroy(GtkWidget*, gpointer data) {
    guarded("the window's end", [&] {
        auto* self = static_cast<MainWindow*>(data);
        if (self->destroyed_) return;
        self->destroyed_ = true;
        self->closeGuard_.end();
        // A dialog still open for this window is answered now, so no request is left waiting.
        self->dialogs_->cancel();
        self->services_.recovery->closeWindow(self->number_);
        self->services_.closed(self);
    });
}

}  // namespace plotmarch
