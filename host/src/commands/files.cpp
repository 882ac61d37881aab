#include "commands/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "commands/os_error.h"

namespace plotmarch {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links so the file they point to is replaced, not the link itself.
std::string resolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : parentOf(path) + "/" + target;
    }
    return path;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileError osError(FileError::Stage stage, int code) { return {stage, describeOsError(code)}; }

}  // namespace

const WriteOps& systemWriteOps() {
    static const WriteOps ops{::write, ::fsync, ::rename};
    return ops;
}

std::optional<FileError> replaceFile(const std::string& path, std::string_view bytes, const WriteOps& ops) {
    using Stage = FileError::Stage;
    const std::string target = resolveLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return osError(Stage::Create, EISDIR);
    // Replacing by rename would bypass a read-only file's own permission; refuse as opening it would.
    if (exists && ::access(target.c_str(), W_OK) != 0) return osError(Stage::Create, errno);

    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = parentOf(target) + "/." + base + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return osError(Stage::Create, errno);

    auto fail = [&](FileError error) {
        fd.reset();
        ::unlink(temp.c_str());
        return std::optional<FileError>(std::move(error));
    };

    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd.get(), mode) != 0) return fail(osError(Stage::Create, errno));
    if (exists) {
        // Keeps the owner when allowed to (as root); otherwise the file becomes the user's own.
        [[maybe_unused]] int ignored = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ops.write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(osError(Stage::Write, errno));
        }
        if (n == 0) return fail({Stage::Write, kWriteZero});
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (ops.fsync(fd.get()) != 0) return fail(osError(Stage::Write, errno));
    if (::close(fd.release()) != 0) return fail(osError(Stage::Write, errno));
    if (ops.rename(temp.c_str(), target.c_str()) != 0) return fail(osError(Stage::Write, errno));

    // Make the rename itself durable; a failure here no longer endangers any content.
    Fd dir(::open(parentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return std::nullopt;
}

ReadResult readWholeFile(const std::string& path) {
    ReadResult result;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        result.error = describeOsError(errno);
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = describeOsError(errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<size_t>(n));
    }
    return result;
}

}  // namespace plotmarch
