#include "gtk/application.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/identity.h"
#include "app/trace.h"
#include "bridge/protocol.h"
#include "commands/files.h"
#include "gtk/background.h"
#include "gtk/callback_guard.h"
#include "gtk/desktop.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_loop.h"
#include "gtk/main_window.h"
#include "gtk/page_fonts.h"
#include "windows/many_files.h"
#include "windows/recovery.h"

namespace plotmarch {
namespace {

std::string userDir(const char* base) { return std::string(base) + "/" + AppIdentity::kIdentifier; }

using KeyFilePtr = GHandle<GKeyFile, g_key_file_unref>;
constexpr const char* kPageGroup = "Page";

// The page's language as its pages last told it, kept for a start that asks before any page runs.
std::string languageFile() { return userDir(g_get_user_config_dir()) + "/page.ini"; }

std::string readLanguage() {
    KeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), languageFile().c_str(), G_KEY_FILE_NONE, nullptr)) return {};
    GCharPtr language(g_key_file_get_string(keys.get(), kPageGroup, "language", nullptr));
    return language ? std::string(language.get()) : std::string();
}

void saveLanguage(const std::string& language) {
    KeyFilePtr keys(g_key_file_new());
    g_key_file_set_string(keys.get(), kPageGroup, "language", language.c_str());
    const std::string file = languageFile();
    GCharPtr dir(g_path_get_dirname(file.c_str()));
    g_mkdir_with_parents(dir.get(), 0700);
    // Written beside and renamed over, so it is never half-written.
    GErrorOut error;
    if (!g_key_file_save_to_file(keys.get(), file.c_str(), error)) {
        std::fprintf(stderr, "%s: cannot keep the page's language: %s\n", AppIdentity::kProductName,
                     error.get() ? error.get()->message : "unknown error");
    }
}

// Without a session bus in the environment, GLib and the accessibility bridge would each try to
// start one through `dbus-launch --autolaunch`, which can wait tens of seconds before it fails.
// A program started that way runs alone: the address is set to one that fails at once.
void refuseBusAutolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info {};
        const std::string socket = std::string(runtime) + "/bus";
        if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool automationRequested() {
    const char* automation = std::getenv("PLOTMARCH_AUTOMATION");
    return automation && std::strcmp(automation, "1") == 0;
}

// The window icon at every size the build made, from the compiled-in resources.
void setDefaultIcon() {
    GObjectListPtr icons;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string path = "/com/plotmarch/app/icons/" + std::to_string(size) + ".png";
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
            icons.reset(g_list_append(icons.release(), icon));
        }
    }
    if (icons) gtk_window_set_default_icon_list(icons.get());
}

class Application {
public:
    Application() : automation_(automationRequested()) {
        // Under automation each driver session starts its own process, which must not hand its
        // window to another test's program.
        const auto flags = GApplicationFlags(G_APPLICATION_HANDLES_OPEN | (automation_ ? G_APPLICATION_NON_UNIQUE : 0));
        app_.reset(gtk_application_new(AppIdentity::kIdentifier, flags));
        signals_.emplace_back(app_.get(), "startup", G_CALLBACK(&Application::onStartup), this);
        signals_.emplace_back(app_.get(), "activate", G_CALLBACK(&Application::onActivate), this);
        signals_.emplace_back(app_.get(), "open", G_CALLBACK(&Application::onOpen), this);
    }

    ~Application() {
        windows_.clear();
        signals_.clear();
    }

    int run(int argc, char** argv) { return g_application_run(G_APPLICATION(app_.get()), argc, argv); }

private:
    static void onStartup(GApplication*, gpointer self_) {
        guarded("the application's start", [&] {
            auto* self = static_cast<Application*>(self_);
            // Needed by the first page load; worked out while the web context and the window are made.
            startFindingPageFonts();
            g_set_application_name(AppIdentity::kProductName);
            setDefaultIcon();
            self->recovery_ = std::make_unique<RecoveryFolder>(userDir(g_get_user_data_dir()) + "/recovery",
                                                               static_cast<long>(getpid()), kMaxReadBytes);

            // Storage lives under the product's identifier, so IndexedDB survives restarts and renames.
            const std::string dataDir = userDir(g_get_user_data_dir());
            const std::string cacheDir = userDir(g_get_user_cache_dir());
            GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(
                g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataDir.c_str(),
                             "base-cache-directory", cacheDir.c_str(), nullptr)));
            self->context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
            WebKitWebContext* context = self->context_.get();
            webkit_web_context_register_uri_scheme(context, bridge::kScheme, &MainWindow::onSchemeRequest, nullptr,
                                                   nullptr);
            WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
            webkit_security_manager_register_uri_scheme_as_secure(security, bridge::kScheme);
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge::kScheme);
            if (self->automation_) {
                webkit_web_context_set_automation_allowed(context, TRUE);
                self->signals_.emplace_back(context, "automation-started",
                                            G_CALLBACK(&Application::onAutomationStarted), self);
            }
            trace("web-context-made");
        });
    }

    static void onActivate(GApplication*, gpointer data) {
        guarded("opening a window", [data] { static_cast<Application*>(data)->newWindow(std::nullopt); });
    }

    static void onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
        guarded("opening files", [&] {
            auto* self = static_cast<Application*>(data);
            bool opened = false;
            std::vector<std::string> toOpen;
            std::vector<std::pair<dev_t, ino_t>> named;
            for (gint i = 0; i < count; ++i) {
                // Only local files can be read; the path is absolute, resolved from the caller's folder.
                GCharPtr path(g_file_get_path(files[i]));
                if (!path) {
                    GCharPtr uri(g_file_get_uri(files[i]));
                    std::fprintf(stderr, "%s: cannot open %s: not a local file\n", AppIdentity::kProductName,
                                 uri.get());
                    continue;
                }
                opened = true;
                // A file already open (by any link or name) brings its window forward instead.
                if (self->presentWindowWith(path.get(), nullptr)) continue;
                // The same file named twice in one start (by any link or name) gets one window.
                struct stat st {};
                if (::stat(path.get(), &st) == 0) {
                    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
                    if (std::find(named.begin(), named.end(), id) != named.end()) continue;
                    named.push_back(id);
                }
                toOpen.emplace_back(path.get());
            }
            if (!opened) self->newWindow(std::nullopt);
            if (toOpen.size() <= kFilesWithoutAsking) {
                for (auto& path : toOpen) self->newWindow(std::move(path));
                return;
            }
            self->askToOpenMany(std::move(toOpen));
        });
    }

    // "Open N documents in N windows?" Open / Cancel, in the pages' language. The box waits on its own,
    // without a main loop of its own: windows already open go on, and a later hand-over is not held up.
    void askToOpenMany(std::vector<std::string> files) {
        const QuestionRequest question = openManyQuestion(files.size(), language_);
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                                question.message.c_str());
        gtk_window_set_title(GTK_WINDOW(box), AppIdentity::kProductName);
        // A group of its own: modal to nothing but itself.
        GObjectPtr<GtkWindowGroup> group(gtk_window_group_new());
        gtk_window_group_add_window(group.get(), GTK_WINDOW(box));
        for (size_t i = 0; i < question.buttons.size(); ++i) {
            gtk_dialog_add_button(GTK_DIALOG(box), question.buttons[i].c_str(), static_cast<int>(i));
        }
        gtk_dialog_set_default_response(GTK_DIALOG(box), 0);
        struct Asking {
            Application* app;
            std::vector<std::string> files;
        };
        // The program stays while the question is open, even with no window yet.
        g_application_hold(G_APPLICATION(app_.get()));
        g_signal_connect_data(
            box, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                guarded("the answer to opening many files", [&] {
                    auto* asking = static_cast<Asking*>(data);
                    Application* self = asking->app;
                    std::vector<std::string> files = std::move(asking->files);
                    g_signal_handlers_disconnect_by_data(dialog, data);
                    gtk_widget_destroy(GTK_WIDGET(dialog));
                    if (response == 0) {
                        self->pending_.insert(self->pending_.end(), files.begin(), files.end());
                        self->openNextPending();
                    }
                    g_application_release(G_APPLICATION(self->app_.get()));
                });
            }),
            new Asking{this, std::move(files)}, [](gpointer data, GClosure*) { delete static_cast<Asking*>(data); },
            GConnectFlags(0));
        gtk_window_present(GTK_WINDOW(box));
    }

    // Opens the next waiting file once the window opened before it has its page: one after another.
    void openNextPending() {
        if (opening_ || pending_.empty()) return;
        std::string path = std::move(pending_.front());
        pending_.pop_front();
        if (presentWindowWith(path, nullptr)) {
            openNextPending();
            return;
        }
        opening_ = &newWindow(std::move(path));
    }

    void windowReady(MainWindow* window) {
        if (window != opening_) return;
        opening_ = nullptr;
        openNextPending();
    }

    MainWindow& newWindow(std::optional<std::string> file) {
        WindowServices services;
        services.application = app_.get();
        services.context = context_.get();
        services.opener = &opener_;
        services.background = &background_;
        services.recovery = recovery_.get();
        services.automation = automation_;
        services.closed = [this](MainWindow* window) { forget(window); };
        services.presentOpenDocument = [this](const MainWindow* asking, const std::string& path) {
            return presentWindowWith(path, asking);
        };
        services.loaded = [this](MainWindow* window) { windowReady(window); };
        services.languageChanged = [this](const std::string& language) { learnLanguage(language); };
        services.language = [this] { return language_; };
        windows_.push_back(std::make_unique<MainWindow>(services, std::move(file)));
        MainWindow& window = *windows_.back();
        window.show();
        return window;
    }

    // Brings forward the window (other than `except`) whose document is the file at `path`, compared by
    // device and inode after following links; false when there is none.
    bool presentWindowWith(const std::string& path, const MainWindow* except) {
        struct stat wanted {};
        if (::stat(path.c_str(), &wanted) != 0) return false;
        for (const auto& window : windows_) {
            if (window.get() == except || !window->holdsFile(wanted.st_dev, wanted.st_ino)) continue;
            window->present();
            return true;
        }
        return false;
    }

    void learnLanguage(const std::string& language) {
        if (language.empty() || language == language_) return;
        language_ = language;
        saveLanguage(language);
    }

    // The window is destroyed; its object goes once the signal that told us has returned.
    void forget(MainWindow* window) {
        // A window closed before its page loaded lets the next waiting file go on.
        windowReady(window);
        uiThread_.post([this, window] {
            windows_.erase(
                std::remove_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; }),
                windows_.end());
            driven_.erase(std::remove(driven_.begin(), driven_.end(), window), driven_.end());
        });
        // The task above must run before the application stops for lack of windows.
        g_application_hold(G_APPLICATION(app_.get()));
        uiThread_.post([app = G_APPLICATION(app_.get())] { g_application_release(app); });
    }

    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        guarded("the automation session", [&] {
            const GHandle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
            webkit_application_info_set_name(info.get(), AppIdentity::kProductName);
            webkit_application_info_set_version(info.get(), version::kMajor, version::kMinor, version::kPatch);
            webkit_automation_session_set_application_info(session, info.get());
            g_signal_connect(session, "create-web-view", G_CALLBACK(&Application::onAutomationCreateView), data);
        });
    }

    // The driver's first browsing context is the first window; later requests get new windows.
    static WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
        return guarded("the automation's new view", static_cast<WebKitWebView*>(nullptr), [&]() -> WebKitWebView* {
            auto* self = static_cast<Application*>(data);
            for (const auto& window : self->windows_) {
                if (std::find(self->driven_.begin(), self->driven_.end(), window.get()) == self->driven_.end()) {
                    self->driven_.push_back(window.get());
                    return window->view();
                }
            }
            MainWindow& window = self->newWindow(std::nullopt);
            self->driven_.push_back(&window);
            return window.view();
        });
    }

    bool automation_;
    GObjectPtr<GtkApplication> app_;
    GObjectPtr<WebKitWebContext> context_;
    std::vector<SignalConnection> signals_;
    GlibUiThread uiThread_;
    // Outlives the worker, which may still write a copy queued when a window closed.
    std::unique_ptr<RecoveryFolder> recovery_;
    // Made before the windows and gone after them: saves still queued when a window closes are finished.
    GlibBackgroundRunner background_;
    GioUrlOpener opener_;
    std::vector<std::unique_ptr<MainWindow>> windows_;
    std::vector<MainWindow*> driven_;
    // Files waiting for their window, and the window being opened before them.
    std::deque<std::string> pending_;
    MainWindow* opening_ = nullptr;
    // The pages' language, for the texts the program shows without a page.
    std::string language_ = readLanguage();
};

}  // namespace

int runApplication(int argc, char** argv) {
    try {
        trace("main");
        g_set_prgname(AppIdentity::kIdentifier);
        refuseBusAutolaunch();
        if (!gtk_init_check(&argc, &argv)) {
            std::fprintf(stderr, "%s: error while running the application: cannot open the display\n",
                         AppIdentity::kProductName);
            return EXIT_FAILURE;
        }
        trace("gtk-initialised");
        Application app;
        return app.run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: error while running the application: %s\n", AppIdentity::kProductName, e.what());
        return EXIT_FAILURE;
    }
}

}  // namespace plotmarch
