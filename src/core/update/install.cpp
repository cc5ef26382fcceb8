/*
 * Replaces the running executable on disk and starts the replacement. NewFilePath gives the place
 * for the new file; Apply resolves the real path, calls Swap and then spawns the program with the
 * arguments saved by SetArguments, which must therefore have been called earlier. Nothing here
 * ends the old process; the started one removes the leftover ".old" file through CleanupOld.
 */
#include "core/update/install.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/context.hpp"

extern char** environ;

namespace update {

namespace fs = std::filesystem;

namespace {

std::mutex argsMu;
std::vector<std::string> savedArgs;

std::string errnoText(int e) { return std::system_category().message(e); }

platform::Expect<std::string> procSelfExe() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return platform::fail("the program's own path: " + ec.message());
    return p.string();
}

// Starts path with args as a new process, never through a shell.
platform::Status spawnProgram(const std::string& path, const std::vector<std::string>& args) {
    // The pointers borrow from path and args, which outlive the call; the casts only satisfy the C
    // signature.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error code itself, so errno is not consulted.
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return platform::fail("update: the new version could not be started: " + errnoText(rc));
    return {};
}

}  // namespace

std::function<platform::Expect<std::string>()> executablePath = procSelfExe;
std::function<platform::Status(const std::string&, const std::vector<std::string>&)> startProgram = spawnProgram;

void SetArguments(std::vector<std::string> args) {
    std::lock_guard l(argsMu);
    savedArgs = std::move(args);
}

platform::Expect<std::string> NewFilePath() {
    QV_TRY(auto exe, executablePath());
    return exe + ".new";
}

platform::Status Swap(const std::string& exe, const std::string& newPath) {
    const std::string old = exe + ".old";
    ::unlink(old.c_str());
    if (::rename(exe.c_str(), old.c_str()) != 0)
        return platform::fail(platform::Error::wrap(
            "update: the game cannot replace itself in this folder (move the game to a folder of your own)",
            platform::Error::make(errnoText(errno))));
    if (::rename(newPath.c_str(), exe.c_str()) != 0) {
        // Kept because the rename back can overwrite errno before the message is built.
        const int e = errno;
        ::rename(old.c_str(), exe.c_str());
        return platform::fail(newPath + ": " + errnoText(e));
    }
    return {};
}

platform::Status Apply(const std::string& newPath) {
    QV_TRY(auto exe, executablePath());
    std::error_code ec;
    // With a symbolic link in the path, the renames must act on the file behind it, not on the
    // link.
    auto real = fs::canonical(exe, ec);
    if (ec) return platform::fail(exe + ": " + ec.message());
    const std::string path = real.string();
    QV_TRY_STATUS(Swap(path, newPath));
    std::vector<std::string> args;
    {
        // Copied under the lock so that it is not held while the program starts.
        std::lock_guard l(argsMu);
        args = savedArgs;
    }
    if (auto st = startProgram(path, args); !st) {
        ::unlink(path.c_str());
        ::rename((path + ".old").c_str(), path.c_str());
        return st;
    }
    return {};
}

bool removeWhenFree(const std::string& path, const std::function<bool(const std::string&)>& remove, int tries,
                    std::chrono::milliseconds wait, const platform::Context& ctx) {
    for (int i = 0; i < tries; ++i) {
        if (remove(path)) return true;
        // A program that is ending does not wait for the file.
        if (i + 1 < tries && !ctx.sleep(wait)) return false;
    }
    return false;
}

void CleanupOld() {
    auto exe = executablePath();
    if (!exe) return;
    ::unlink((*exe + ".new").c_str());
    const std::string old = *exe + ".old";
    // A file that is already missing counts as removed, so a start without a leftover ends at the
    // first try.
    auto gone = [](const std::string& p) { return ::unlink(p.c_str()) == 0 || errno == ENOENT; };
    // 60 tries have 59 waits of 500 ms between them, so the task gives up after about 29.5
    // seconds.
    auto st = platform::go([old, gone] { removeWhenFree(old, gone, 60, std::chrono::milliseconds(500)); });
    // No task to wait on it: tried once now; a file still in use goes at the next start.
    if (!st) (void)gone(old);
}

}  // namespace update
