#include "gtk/main_window.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/embedded_files.h"
#include "commands/text.h"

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

std::string ownPagePrefix() { return std::string(kOrigin) + "/"; }

bool startsWith(const char* text, const std::string& prefix) {
    return text && std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

std::string userDir(const char* base) { return std::string(base) + "/" + AppIdentity::kIdentifier; }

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

}  // namespace

MainWindow::MainWindow(const CommandTable& commands, UrlOpener& opener) : commands_(commands), opener_(opener) {
    const char* automation = std::getenv("PLOTMARCH_AUTOMATION");
    automation_ = automation && std::strcmp(automation, "1") == 0;

    // Storage lives under the product's identifier, so IndexedDB survives restarts and renames.
    const std::string dataDir = userDir(g_get_user_data_dir());
    const std::string cacheDir = userDir(g_get_user_cache_dir());
    GObjectPtr<WebKitWebsiteDataManager> data(
        WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                 dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr)));
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));

    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &MainWindow::onSchemeRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    if (automation_) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&MainWindow::onAutomationStarted), this);
    }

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

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content_.get(), "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                         nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation_ ? TRUE : FALSE);
    if (!hasGpuRenderNode()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::onDecidePolicy), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(&MainWindow::onScriptDialog), this);
    g_signal_connect(view_, "close", G_CALLBACK(&MainWindow::onViewClose), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), AppIdentity::kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1200, 800);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    webkit_web_view_load_uri(view_, (ownPagePrefix() + "index.html").c_str());
}

MainWindow::~MainWindow() = default;

void MainWindow::show() {
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool MainWindow::isOwnPage() const { return startsWith(webkit_web_view_get_uri(view_), ownPagePrefix()); }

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
    // Only the app's own page in the main window may talk to the host.
    if (!self->isOwnPage()) {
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

    const Json args = request.contains("args") ? request["args"] : Json::object();
    webkit_script_message_reply_ref(reply);
    GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
    auto shared = std::make_shared<GObjectPtr<JSCContext>>(std::move(js));
    self->commands_.call(field("name"), args, [reply, shared](CommandAnswer answer) {
        if (const auto* value = std::get_if<Json>(&answer)) {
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
    if (userLink && uri && !refuseNonWebAddress(uri)) self->opener_.open(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean MainWindow::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Under automation the driver answers dialogs itself.
    if (self->automation_ || webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    // Alerts as a native modal message box, like every other desktop program.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(self->window_), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), AppIdentity::kProductName);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return TRUE;
}

void MainWindow::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, AppIdentity::kProductName);
    webkit_application_info_set_version(info, 1, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&MainWindow::onAutomationCreateView), data);
}

WebKitWebView* MainWindow::onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
    return static_cast<MainWindow*>(data)->view_;
}

void MainWindow::onViewClose(WebKitWebView*, gpointer data) {
    gtk_widget_destroy(static_cast<MainWindow*>(data)->window_);
}

}  // namespace plotmarch
