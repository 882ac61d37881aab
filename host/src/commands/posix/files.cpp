#include "commands/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Follows symbolic links so the file they point to is replaced, not the link itself. A chain
// longer than the system's own limit is a loop; it fails as opening the path would.
struct Resolved {
    std::string path;
    int error = 0;
};
Resolved resolveLinks(std::string path) {
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {path, 0};
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return {path, errno};
        target.resize(static_cast<size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : parentOf(path) + "/" + target;
    }
    return {path, ELOOP};
}

bool isRandomSuffix(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// Our temporaries: today's short names, and those of earlier releases, which were the target's
// own name between "." and ".XXXXXX".
bool isOurTemporary(std::string_view name, std::string_view targetBase) {
    const std::string_view prefix = kTemporaryPrefix;
    if (name.substr(0, prefix.size()) == prefix) return isRandomSuffix(name.substr(prefix.size()));
    return name.size() == targetBase.size() + 8 && name[0] == '.' && name.substr(1, targetBase.size()) == targetBase &&
           name[targetBase.size() + 1] == '.' && isRandomSuffix(name.substr(targetBase.size() + 2));
}

// Removes temporaries that killed saves left in `dir`: regular files of our naming, not changed
// for a while, and not locked by a save that is still writing (in this or another process).
void removeStaleTemporaries(const std::string& dir, const std::string& targetBase) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    const int dirFd = ::dirfd(listing);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (!isOurTemporary(name, targetBase)) continue;
        // Only regular files are opened at all: opening a device may already do something.
        struct stat first {};
        if (::fstatat(dirFd, name, &first, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(first.st_mode)) continue;
        Fd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleTemporarySeconds) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the same file under that name (nothing renamed another one there meanwhile).
        struct stat again {};
        if (::fstatat(dirFd, name, &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != st.st_ino ||
            again.st_dev != st.st_dev) {
            continue;
        }
        ::unlinkat(dirFd, name, 0);
    }
    ::closedir(listing);
}

// Creates the temporary with a fresh short name in `folder`. Made with mode 0666 so that the
// kernel applies the umask (or the folder's default ACL) as for any new file; reading the umask
// itself would mean changing it, which is not safe beside other threads.
int createTemporary(const std::string& folder, std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        std::string suffix;
        for (unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
        path = folder + "/" + kTemporaryPrefix + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

FileError osError(FileError::Stage stage, int code) { return {stage, describeOsError(code)}; }

Fingerprint fingerprintOf(const struct stat& st, std::string_view bytes) {
    Fingerprint fp;
    fp.size = static_cast<std::uint64_t>(st.st_size);
    fp.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    fp.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    fp.device = static_cast<std::uint64_t>(st.st_dev);
    fp.inode = static_cast<std::uint64_t>(st.st_ino);
    fp.hash = contentHash(bytes);
    return fp;
}

// Whether the file at `target` is still the one `expected` describes; nothing when it is. Without
// `content` only what stat tells is compared (the content is read at the last check, before the rename).
std::optional<FileError> refuseUnexpected(const std::string& target, const Fingerprint& expected, bool content) {
    using Stage = FileError::Stage;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileError{Stage::Deleted, kDeletedOnDisk};
        return osError(Stage::Create, errno);
    }
    // The cheap look first; the content is read only when everything else still matches.
    if (static_cast<std::uint64_t>(st.st_size) != expected.size ||
        static_cast<std::int64_t>(st.st_mtim.tv_sec) != expected.mtimeSec ||
        static_cast<std::int64_t>(st.st_mtim.tv_nsec) != expected.mtimeNsec ||
        static_cast<std::uint64_t>(st.st_dev) != expected.device ||
        static_cast<std::uint64_t>(st.st_ino) != expected.inode) {
        return FileError{Stage::Changed, kChangedOnDisk};
    }
    if (!content) return std::nullopt;
    const ReadResult now = readWholeFile(target);
    if (now.missing) return FileError{Stage::Deleted, kDeletedOnDisk};
    if (now.error) return FileError{Stage::Create, *now.error};
    if (!now.fingerprint || !(*now.fingerprint == expected)) return FileError{Stage::Changed, kChangedOnDisk};
    return std::nullopt;
}

}  // namespace

const WriteOps& systemWriteOps() {
    static const WriteOps ops{::write, ::fsync, ::rename};
    return ops;
}

WriteOutcome replaceFileChecked(const std::string& path, std::string_view bytes,
                                const std::optional<Fingerprint>& expected, const WriteOps& ops) {
    using Stage = FileError::Stage;
    if (hasNul(path)) return {FileError{Stage::Create, kInvalidPath}, std::nullopt};
    const Resolved resolved = resolveLinks(path);
    if (resolved.error != 0) return {osError(Stage::Create, resolved.error), std::nullopt};
    const std::string& target = resolved.path;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A missing file is created; any other failure (a loop in the folders, no access) is final.
    if (!exists && errno != ENOENT) return {osError(Stage::Create, errno), std::nullopt};
    if (exists && S_ISDIR(existing.st_mode)) return {osError(Stage::Create, EISDIR), std::nullopt};
    // Renaming over a pipe or a device would replace the node itself, not write to it.
    if (exists && !S_ISREG(existing.st_mode)) return {FileError{Stage::Create, kNotRegularFile}, std::nullopt};
    // Replacing by rename would bypass a read-only file's own permission; refuse as opening it would.
    if (exists && ::access(target.c_str(), W_OK) != 0) return {osError(Stage::Create, errno), std::nullopt};
    // Refused before anything is written when the difference already shows; a change that only the content
    // tells is caught by the check before the rename, which reads it once.
    if (expected) {
        if (auto refused = refuseUnexpected(target, *expected, false)) return {std::move(refused), std::nullopt};
    }

    const std::string folder = parentOf(target);
    removeStaleTemporaries(folder, baseName(target));

    std::string temp;
    Fd fd(createTemporary(folder, temp));
    if (fd.get() < 0) return {osError(Stage::Create, errno), std::nullopt};
    // Held until the rename is done, through a second descriptor, so the write's own can be
    // closed (and its error seen) first; a lock tells other saves that this file is in use.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    Fd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));

    auto fail = [&](FileError error) {
        fd.reset();
        ::unlink(temp.c_str());
        return WriteOutcome{std::move(error), std::nullopt};
    };

    if (exists) {
        if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(osError(Stage::Create, errno));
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
    // Again at the last moment: another program may have written while this file was being written.
    if (expected) {
        if (auto refused = refuseUnexpected(target, *expected, true)) return fail(std::move(*refused));
    }
    if (ops.rename(temp.c_str(), target.c_str()) != 0) return fail(osError(Stage::Write, errno));
    // The written file, through the descriptor still open on it.
    struct stat written {};
    std::optional<Fingerprint> fingerprint;
    if (::fstat(lock.get(), &written) == 0) fingerprint = fingerprintOf(written, bytes);
    lock.reset();

    // Make the rename itself durable; a failure here no longer endangers any content.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {std::nullopt, std::move(fingerprint)};
}

ReadResult readWholeFile(const std::string& path) {
    ReadResult result;
    const auto failWith = [&](std::string description) {
        result.bytes.clear();
        result.error = std::move(description);
        return std::move(result);
    };
    if (hasNul(path)) return failWith(kInvalidPath);
    // Looked at before opening: opening some devices already does something (a tape rewinds).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.missing = errno == ENOENT;
        return failWith(describeOsError(errno));
    }
    if (S_ISDIR(st.st_mode)) return failWith(describeOsError(EISDIR));
    if (!S_ISREG(st.st_mode)) return failWith(kNotRegularFile);

    // Not waiting for a writer even if a pipe took the file's place since the look above.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return failWith(describeOsError(errno));
    if (::fstat(fd.get(), &st) != 0) return failWith(describeOsError(errno));
    if (S_ISDIR(st.st_mode)) return failWith(describeOsError(EISDIR));
    if (!S_ISREG(st.st_mode)) return failWith(kNotRegularFile);
    if (static_cast<unsigned long long>(st.st_size) > kMaxReadBytes) return failWith(kFileTooLarge);

    result.bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith(describeOsError(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (result.bytes.size() + static_cast<size_t>(n) > kMaxReadBytes) return failWith(kFileTooLarge);
        result.bytes.append(buffer, static_cast<size_t>(n));
    }
    // Taken after the read: a change made while reading then shows as a difference later.
    if (::fstat(fd.get(), &st) != 0) return failWith(describeOsError(errno));
    result.fingerprint = fingerprintOf(st, result.bytes);
    return result;
}

}  // namespace plotmarch
