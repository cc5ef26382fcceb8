#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

Expect<std::string> readAll(int fd, const std::string& path, std::size_t maxBytes) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            return fail("cannot read " + path + ": " + why);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {
            ::close(fd);
            return fail(path + " is too large");
        }
    }
    ::close(fd);
    return out;
}

}  // namespace

Expect<std::string> readFileLimited(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    return readAll(fd, path, maxBytes);
}

Status ownFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail("cannot use " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail(path + " is not a folder");
    // In a shared folder (the temporary one) another user could have made it first.
    if (st.st_uid != ::geteuid()) return fail(path + " belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), st.st_mode & 07700) != 0)
        return fail("cannot keep " + path + " to its owner: " + std::strerror(errno));
    return {};
}

Status keepOwn(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail("cannot use " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(path + " is not a plain file");
    if (st.st_uid != ::geteuid()) return fail(path + " belongs to another user");
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
        return fail("cannot keep " + path + " to its owner: " + std::strerror(errno));
    return {};
}

Expect<std::string> readOwnFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK: a planted pipe must not hold the reader; it is refused as not a plain file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    if (auto st = keepOwn(fd, path); !st) {
        ::close(fd);
        return fail(st.error());
    }
    return readAll(fd, path, maxBytes);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Status writeFileAtomic(const std::string& path, std::string_view data) {
    auto sysFail = [](const std::string& what, const std::string& p) {
        return fail("cannot " + what + " " + p + ": " + std::strerror(errno));
    };
    // A name of this write's own: two writers of one file (two clients, two
    // threads) never share a temporary, so each either lands whole or fails.
    static std::atomic<std::uint64_t> writes{0};
    // What a crash of an earlier client left under the one name it used.
    (void)::unlink((path + ".tmp").c_str());
    std::string tmp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        tmp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(writes.fetch_add(1)) + ".tmp";
        // A new file of our own: never one that someone placed there, never through a link.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return sysFail("write", tmp);
    Status st;
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, data) || ::fsync(fd) != 0) st = sysFail("write", tmp);
    if (::close(fd) != 0 && st) st = sysFail("write", tmp);
    if (st && ::rename(tmp.c_str(), path.c_str()) != 0) st = sysFail("replace", path);
    if (!st) {
        ::unlink(tmp.c_str());
        return st;
    }
    // The rename itself reaches the disk with the folder.
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        (void)::fsync(d);
        ::close(d);
    }
    return {};
}

}  // namespace platform
