/*
 * Checks the table of page files built into the host. It covers lookup by request path and the
 * content type picked from the extension. It also checks that every table entry can be found and
 * unpacks to its recorded size, and that unpackPageFile refuses entries whose recorded sizes
 * disagree with their packed bytes.
 */
#include "assets/embedded_files.h"

#include <gtest/gtest.h>

namespace plotmarch::assets {
namespace {

TEST(EmbeddedFiles, ServeTheBuiltPageDecoded) {
    const auto index = findPageFile("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->contentType, "text/html");
    EXPECT_NE(index->bytes.find("<title>Plotmarch</title>"), std::string::npos);
    // The root path serves the same bytes as the entry document.
    EXPECT_EQ(findPageFile("/")->bytes, index->bytes);

    // Every file the entry document names is there, with its content type.
    bool sawScript = false, sawStyle = false;
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const std::string path = kEmbeddedFiles[i].path;
        const auto file = findPageFile(path);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(file->bytes.size(), kEmbeddedFiles[i].size);
        // rfind from position 0 is a prefix test, so this picks out the entry script by its start
        // and extension.
        if (path.rfind("/assets/index-", 0) == 0 && path.ends_with(".js")) {
            sawScript = true;
            EXPECT_EQ(file->contentType, "text/javascript");
            // The entry document must name the script by its exact served path.
            EXPECT_NE(index->bytes.find(path), std::string::npos);
        }
        if (path.rfind("/assets/index-", 0) == 0 && path.ends_with(".css")) {
            sawStyle = true;
            EXPECT_EQ(file->contentType, "text/css");
        }
    }
    EXPECT_TRUE(sawScript);
    EXPECT_TRUE(sawStyle);
    EXPECT_EQ(findPageFile("/favicon.svg")->contentType, "image/svg+xml");
    EXPECT_TRUE(findPageFile("/icons.svg"));
}

TEST(EmbeddedFiles, UnknownPathsAreNotFound) {
    // Lookup is by exact path: no dot segments are resolved, no query string is stripped, and a
    // folder path is not a file.
    EXPECT_FALSE(findPageFile("/../etc/passwd"));
    EXPECT_FALSE(findPageFile("/index.html?x=1"));
    EXPECT_FALSE(findPageFile("/assets/"));
}

// An entry whose recorded sizes do not match its bytes is refused, never served short or padded,
// whichever way the platform packs the table.
TEST(EmbeddedFiles, EntryThatDoesNotUnpackToItsSizeIsRefused) {
    const EmbeddedFile* index = nullptr;
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        if (std::string_view(kEmbeddedFiles[i].path) == "/index.html") index = &kEmbeddedFiles[i];
    }
    ASSERT_TRUE(index);
    // At least 2, so the halved size in the first case is shorter yet not zero.
    ASSERT_GT(index->packedSize, 1u);
    ASSERT_TRUE(unpackPageFile(*index));

    const struct {
        const char* name;
        std::size_t packedSize;
        std::size_t size;
    } cases[] = {
        {"packed bytes cut short", index->packedSize / 2, index->size},
        {"size recorded too large", index->packedSize, index->size + 1},
        {"size recorded too small", index->packedSize, index->size - 1},
    };
    for (const auto& c : cases) {
        // Same path and packed bytes as the real entry; only the recorded sizes differ.
        const EmbeddedFile broken{index->path, index->packed, c.packedSize, c.size};
        EXPECT_FALSE(unpackPageFile(broken)) << c.name;
    }
}

TEST(EmbeddedFiles, ContentTypeByExtension) {
    EXPECT_EQ(contentTypeFor("/a/b.worker.js"), "text/javascript");
    EXPECT_EQ(contentTypeFor("/x.svg"), "image/svg+xml");
    // Only a dot in the last path segment counts as an extension; a file without one gets the
    // generic binary type.
    EXPECT_EQ(contentTypeFor("/dir.d/file"), "application/octet-stream");
}

}  // namespace
}  // namespace plotmarch::assets
