#pragma once
// What the host needs from the desktop: file dialogs and a link opener. The command table only
// sees these interfaces, so tests hand it fakes and a Windows backend can sit beside the GTK one.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plotmarch {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; the first one is the default extension
};

enum class DialogKind { Open, Save };

struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    FileFilter filter;                        // the filter chosen when the dialog opens
    std::optional<std::string> proposedName;  // save dialogs only
    std::vector<FileFilter> moreFilters;      // offered after `filter`, for the user to switch to
};

// The chosen path's bytes (whatever its encoding), or nothing when the user cancelled or no dialog could be shown.
using DialogAnswer = std::function<void(std::optional<std::string>)>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows the dialog without blocking the window and answers exactly once when it closes.
    virtual void show(const DialogRequest& request, DialogAnswer answer) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop's default handler. Returns the failure's description, if any.
    virtual std::optional<std::string> open(const std::string& url) = 0;
};

}  // namespace plotmarch
