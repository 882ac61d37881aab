#include "gtk/main_window.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/embedded_files.h"
#include "commands/text.h"
#include "windows/window_commands.h"

namespace plotmarch {
namespace {

constexpr const char* kHandlerName = "plotmarch";

// Injected before any page script: the page's only way to the host. Answers come back as JSON
// values; failures reject with the host's error text as a plain string.
constexpr const char* kBridgeScript = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plotmarch;
  if (!channel) return;
  const post = (message) => channel.postMessage(message);
  const host = Object.freeze({
    invoke(name, args) {
      let plain;
      try {
        plain = JSON.parse(JSON.stringify(args === undefined || args === null ? {} : args));
      } catch (e) {
        return Promise.reject('invalid args for command `' + String(name) + '`: ' + String(e && e.message || e));
      }
      return post({ kind: 'invoke', name: String(name), args: plain }).then(
        (value) => (value === undefined ? null : value),
        (error) => { throw (error && typeof error.message === 'string') ? error.message : String(error); });
    },
    setTitle(text) {
      post({ kind: 'setTitle', text: String(text) }).catch(() => {});
    },
  });
  Object.defineProperty(window, 'plotmarchHost', { value: host, writable: false, configurable: false });
})();)JS";

// Asks the page whether it keeps the window open; it prevents the event while it has edits.
constexpr const char* kCloseRequestScript =
    "(() => { const e = new Event('plotmarch:close-requested', { cancelable: true }); "
    "window.dispatchEvent(e); return e.defaultPrevented; })()";

// A page that does not answer the close request in this time is not waited for.
constexpr guint kCloseAnswerMs = 2000;

std::string ownPagePrefix() { return std::string(kOrigin) + "/"; }

bool startsWith(const char* text, const std::string& prefix) {
    return text && std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// Without a GPU render node, GL compositing runs on the software rasteriser, which makes the
// first frames seconds late and every later one slow; drawing without it is much faster there.
bool hasGpuRenderNode() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD")) {
            const std::string path = std::string("/dev/dri/") + name;
            found = g_access(path.c_str(), R_OK | W_OK) == 0;
            if (found) break;
        }
    }
    g_dir_close(dir);
    return found;
}

// Text fields keep the usual editing entries of the web view's menu; nothing else stays.
bool keptInTextField(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return true;
        default:
            return false;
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
    : services_(services), number_(services.recovery->openWindow()), startupFile_(std::move(startupFile)) {
    content_.reset(webkit_user_content_manager_new());
    const std::string allow = ownPagePrefix() + "*";
    const char* allowList[] = {allow.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(content_.get(), bridge);
    webkit_user_script_unref(bridge);
    g_signal_connect(content_.get(), "script-message-with-reply-received::plotmarch",
                     G_CALLBACK(&MainWindow::onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kHandlerName, nullptr);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", services_.context,
                                              "user-content-manager", content_.get(), "is-controlled-by-automation",
                                              services_.automation ? TRUE : FALSE, nullptr));
    view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, services_.automation ? TRUE : FALSE);
    if (!hasGpuRenderNode()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&MainWindow::onDecidePolicy), this);
    g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(&MainWindow::onScriptDialog), this);
    g_signal_connect(view_.get(), "context-menu", G_CALLBACK(&MainWindow::onContextMenu), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(&MainWindow::onWebProcessTerminated), this);
    g_signal_connect(view_.get(), "close", G_CALLBACK(&MainWindow::onViewClose), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&MainWindow::onLoadChanged), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_application(GTK_WINDOW(window_), services_.application);
    gtk_window_set_title(GTK_WINDOW(window_), AppIdentity::kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1200, 800);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::onDeleteEvent), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&MainWindow::onDestroy), this);

    dialogs_ = std::make_unique<WindowDialogs>(GTK_WINDOW(window_));
    commands_ = makeCommandTable(*dialogs_, *services_.opener, *services_.background);
    addWindowCommands(commands_, *this, *services_.recovery, number_);

    loadPage();
}

MainWindow::~MainWindow() {
    endGuard();
    if (reloadTimer_) g_source_remove(reloadTimer_);
    dialogs_->cancel();
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(content_.get(), kHandlerName);
    if (!destroyed_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
        services_.recovery->closeWindow(number_);
    }
}

void MainWindow::loadPage() { webkit_web_view_load_uri(view_.get(), (ownPagePrefix() + "index.html").c_str()); }

void MainWindow::show() {
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

void MainWindow::runSoon(std::function<void(MainWindow&)> task) {
    struct Soon {
        std::weak_ptr<MainWindow*> window;
        std::function<void(MainWindow&)> task;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* soon = static_cast<Soon*>(data);
            if (auto window = soon->window.lock()) soon->task(**window);
            return G_SOURCE_REMOVE;
        },
        new Soon{alive_, std::move(task)}, [](gpointer data) { delete static_cast<Soon*>(data); });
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

StartupState MainWindow::takeStartupState() { return {std::exchange(startupFile_, std::nullopt), crashed_}; }

void MainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // `crashed` describes the page load that follows the web process's death, and only that one.
    self->crashed_ = std::exchange(self->crashReload_, false);
}

bool MainWindow::isOwnPage() const { return startsWith(webkit_web_view_get_uri(view_.get()), ownPagePrefix()); }

void MainWindow::onSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = assets::findPageFile(path ? path : "/");
    if (!file) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the page", path ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto size = static_cast<gint64>(file->bytes.size());
    auto* owned = new std::string(std::move(file->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), file->contentType.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    // The MIME type alone does not show up as a header in fetch() answers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file->contentType.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean MainWindow::onScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Only the app's own page in its window may talk to the host.
    if (self->destroyed_ || !self->isOwnPage()) {
        webkit_script_message_reply_return_error_message(reply, "host commands are only answered for the app's page");
        return TRUE;
    }
    GCharPtr jsonText(jsc_value_to_json(message, 0));
    if (!jsonText) {
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message: not a JSON value");
        return TRUE;
    }
    auto parsed = parsePageJson(jsonText.get());
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        webkit_script_message_reply_return_error_message(reply, ("malformed bridge message: " + *reason).c_str());
        return TRUE;
    }
    const Json request = std::move(std::get<Json>(parsed));
    const auto field = [&](const char* key) -> std::string {
        if (!request.is_object()) return {};
        auto it = request.find(key);
        return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string kind = field("kind");

    if (kind == "setTitle") {
        gtk_window_set_title(GTK_WINDOW(self->window_), field("text").c_str());
        GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
        webkit_script_message_reply_return_value(reply, none.get());
        return TRUE;
    }
    if (kind != "invoke") {
        webkit_script_message_reply_return_error_message(reply, "unknown bridge message");
        return TRUE;
    }

    const std::string name = field("name");
    const Json args = request.contains("args") ? request["args"] : Json::object();
    const std::optional<std::string> document = documentOfCommand(name, args);
    webkit_script_message_reply_ref(reply);
    GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
    auto shared = std::make_shared<GObjectPtr<JSCContext>>(std::move(js));
    self->commands_.call(name, args, [reply, shared, document](CommandAnswer answer) {
        if (const auto* value = std::get_if<Json>(&answer)) {
            // Every document read or written shows up in the desktop's recent files.
            if (document) addToRecentFiles(*document);
            const std::string text = value->dump(-1, ' ', false, Json::error_handler_t::replace);
            GObjectPtr<JSCValue> result(jsc_value_new_from_json(shared->get(), text.c_str()));
            webkit_script_message_reply_return_value(reply, result.get());
        } else {
            webkit_script_message_reply_return_error_message(reply, std::get<CommandError>(answer).text.c_str());
        }
        webkit_script_message_reply_unref(reply);
    });
    return TRUE;
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && startsWith(uri, ownPagePrefix())) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Everything else stays out of the window: a followed web link goes to the user's browser,
    // anything else (dropped files, other schemes, new windows) is ignored.
    const bool userLink = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (userLink && uri && !refuseNonWebAddress(uri)) self->services_.opener->open(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean MainWindow::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Under automation the driver answers dialogs itself.
    if (self->services_.automation || webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT)
        return FALSE;
    // Alerts as a native modal message box, like every other desktop program.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(self->window_), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), AppIdentity::kProductName);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return TRUE;
}

gboolean MainWindow::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer) {
    // The web view's own menu offers Back, Forward, Stop and Reload, which would throw the drawing
    // away; the page shows its own menu instead.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    std::vector<GObjectPtr<WebKitContextMenuItem>> kept;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        if (keptInTextField(webkit_context_menu_item_get_stock_action(entry))) {
            kept.emplace_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(entry)));
        }
    }
    if (kept.empty()) return TRUE;
    webkit_context_menu_remove_all(menu);
    for (auto& item : kept) {
        if (webkit_context_menu_item_get_stock_action(item.get()) == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL &&
            webkit_context_menu_get_n_items(menu) > 0) {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        }
        webkit_context_menu_append(menu, item.get());
    }
    return FALSE;
}

void MainWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->destroyed_) return;
    // The dead page's questions have no one to answer to any more.
    self->dialogs_->cancel();
    self->endGuard();
    self->crashReload_ = true;
    // Never a white window: the page comes back, and its recovery copy brings the work back. A page
    // that keeps dying is reloaded after a growing pause instead of in a tight loop.
    const gint64 now = g_get_monotonic_time();
    self->quickCrashes_ = now - self->lastCrash_ < 60 * G_USEC_PER_SEC ? self->quickCrashes_ + 1 : 0;
    self->lastCrash_ = now;
    if (self->reloadTimer_) g_source_remove(self->reloadTimer_);
    const guint delayMs = self->quickCrashes_ == 0 ? 0 : std::min(30000u, 500u << std::min(self->quickCrashes_, 6));
    self->reloadTimer_ = g_timeout_add(
        delayMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<MainWindow*>(data);
            self->reloadTimer_ = 0;
            self->loadPage();
            return G_SOURCE_REMOVE;
        },
        self);
}

void MainWindow::onViewClose(WebKitWebView*, gpointer data) {
    // Asked for by the driver when its session ends; the page's copy stays for the next start.
    static_cast<MainWindow*>(data)->closeNow(false);
}

gboolean MainWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->closeAllowed_) return FALSE;
    if (self->guard_) return TRUE;  // still waiting for the page's answer to the first request
    // A page that does not respond cannot guard anything; the window must still close.
    if (!webkit_web_view_get_is_web_process_responsive(self->view_.get())) {
        self->closeNow(false);
        return TRUE;
    }
    self->guard_.reset(g_cancellable_new());
    webkit_web_view_evaluate_javascript(self->view_.get(), kCloseRequestScript, -1, nullptr, nullptr,
                                        self->guard_.get(), &MainWindow::onGuardAnswer, self);
    self->guardTimer_ = g_timeout_add(kCloseAnswerMs, &MainWindow::onGuardTimeout, self);
    return TRUE;
}

void MainWindow::onGuardAnswer(GObject* view, GAsyncResult* result, gpointer data) {
    GErrorOut error;
    GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error));
    // Cancelled: the window has closed (and may be gone) or the wait has ended.
    if (error.get() && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* self = static_cast<MainWindow*>(data);
    self->endGuard();
    const bool answered = value && jsc_value_is_boolean(value.get());
    if (answered && jsc_value_to_boolean(value.get())) return;  // the page asks the user and closes itself
    // false: nothing to keep, the copy goes; a script error: close, but keep the copy.
    self->closeNow(answered);
}

gboolean MainWindow::onGuardTimeout(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->guardTimer_ = 0;
    self->endGuard();
    self->closeNow(false);
    return G_SOURCE_REMOVE;
}

void MainWindow::endGuard() {
    if (guardTimer_) g_source_remove(guardTimer_);
    guardTimer_ = 0;
    if (guard_) g_cancellable_cancel(guard_.get());
    guard_.reset();
}

void MainWindow::closeNow(bool clean) {
    if (destroyed_) return;
    if (clean) services_.recovery->discard(number_);
    closeAllowed_ = true;
    gtk_widget_destroy(window_);
}

void MainWindow::onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->destroyed_) return;
    self->destroyed_ = true;
    self->endGuard();
    // A dialog still open for this window is answered now, so no request is left waiting.
    self->dialogs_->cancel();
    self->services_.recovery->closeWindow(self->number_);
    self->services_.closed(self);
}

}  // namespace plotmarch
