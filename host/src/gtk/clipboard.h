#pragma once
// The GTK clipboard behind ImageClipboard.

#include "platform/clipboard.h"

namespace plotmarch {

class GtkImageClipboard final : public ImageClipboard {
public:
    void putImage(std::string png, std::string svg, ClipboardAnswer answer) override;
};

}  // namespace plotmarch
