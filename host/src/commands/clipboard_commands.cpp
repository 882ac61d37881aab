/*
 * Registers copy_image, which decodes the Base64 PNG and checks the SVG text on the background
 * worker, then hands both to the clipboard on the main thread. The two steps share a DecodedImage
 * and the SVG text through shared pointers, so the worker's result outlives its lambda and reaches
 * the completion. The clipboard's own callback gives the page its single answer: null on success,
 * or an error starting with kFailed. The clipboard is captured by reference and must outlive any
 * copy in flight.
 */
#include "commands/clipboard_commands.h"

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "commands/arguments.h"
#include "commands/os_error.h"
#include "commands/text.h"

namespace plotmarch {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
const std::string kFailed = "Failed to copy image: ";

struct DecodedImage {
    std::string png;
    std::optional<std::string> error;
};

// The PNG's bytes, or why the arguments are refused: what goes on the clipboard must be a picture.
DecodedImage decodeImage(const std::string& base64, const std::string& svg) {
    const Base64Result decoded = decodeBase64(base64);
    if (decoded.badPosition) {
        // A Base64 error names its position, for example "Failed to copy image: invalid Base64
        // data at position 12".
        return {{}, kFailed + "invalid Base64 data at position " + std::to_string(*decoded.badPosition)};
    }
    std::string png(decoded.bytes.begin(), decoded.bytes.end());
    // Data shorter than the signature yields a shorter prefix, so it fails this comparison too.
    if (std::string_view(png).substr(0, kPngSignature.size()) != kPngSignature) {
        return {{}, kFailed + "the data is not a PNG picture"};
    }
    // The SVG test is only that the text contains "<svg" somewhere and is valid UTF-8.
    if (svg.find("<svg") == std::string::npos || !isValidUtf8(svg)) {
        return {{}, kFailed + "the text is not an SVG picture"};
    }
    return {std::move(png), std::nullopt};
}

}  // namespace

void addClipboardCommands(CommandTable& table, ImageClipboard& clipboard, BackgroundRunner& background) {
    table.add("copy_image", withArguments<std::string, std::string>(
                                "copy_image", {"png", "svg"},
                                [&clipboard, &background](Responder& respond, std::string png, std::string svg) {
                                    // Decoding a large picture is work, so it happens on the worker; the clipboard is
                                    // the main thread's.
                                    auto decoded = std::make_shared<DecodedImage>();
                                    // Shared rather than captured by value: the worker reads the
                                    // text, and afterwards the completion moves the same string
                                    // into putImage.
                                    auto text = std::make_shared<std::string>(std::move(svg));
                                    background.run(
                                        [decoded, text, png = std::move(png)] {
                                            try {
                                                *decoded = decodeImage(png, *text);
                                            } catch (const std::bad_alloc&) {
                                                // Running out of memory on a large picture becomes
                                                // an error answer with the system's out-of-memory
                                                // text instead of escaping the worker.
                                                decoded->error = kFailed + describeOsError(ENOMEM);
                                            }
                                        },
                                        [decoded, text, respond, &clipboard] {
                                            // Runs on the main thread after the worker; a refused
                                            // picture never reaches the clipboard.
                                            if (decoded->error) {
                                                respond(CommandError{*decoded->error});
                                                return;
                                            }
                                            clipboard.putImage(std::move(decoded->png), std::move(*text),
                                                               [respond](std::optional<std::string> error) {
                                                                   if (error)
                                                                       respond(CommandError{kFailed + *error});
                                                                   else
                                                                       respond(Json(nullptr));
                                                               });
                                        });
                                }));
}

}  // namespace plotmarch
