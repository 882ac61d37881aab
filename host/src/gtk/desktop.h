#pragma once
// GTK and GIO implementations of the desktop interfaces.

#include "platform/dialogs.h"

namespace plotmarch {

class GtkFileDialogs final : public FileDialogs {
public:
    void show(const DialogRequest& request, DialogAnswer answer) override;
};

class GioUrlOpener final : public UrlOpener {
public:
    std::optional<std::string> open(const std::string& url) override;
};

}  // namespace plotmarch
