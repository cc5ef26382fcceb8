// Sealed files: "signin.json" and "access.json" as read back from the state
// folder (the {"v":2,"dpapi":...} envelope, Base64, AES-GCM opening, the
// record inside, older plain files), and blobs opened directly. The key
// store is a fixed key in memory. The first byte picks the mode:
//   0: the rest is the file as it lies on disk;
//   1: the rest is sealed properly first, so the record inside is what varies;
//   2: the rest is a blob handed to the opener.
#include <fcntl.h>
#include <sched.h>
#include <openssl/rand.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/context.hpp"
#include "core/auth/secrets.hpp"
#include "fuzz_util.hpp"
#include "platform/files.hpp"
#include "platform/seal.hpp"

namespace {

class fixedKey final : public platform::KeyStore {
public:
    platform::Expect<std::string> load(const platform::Context&) override { return std::string(32, '\x5a'); }
    platform::Status save(const platform::Context&, const std::string&) override { return {}; }
};

const std::string& folder() { return fuzz::scratchFolder(); }

// Random bytes (the nonces) from a counter restarted for each input, so that
// the same input seals to the same file and a run with one seed repeats.
unsigned char nextByte = 0;
int countingBytes(unsigned char* buf, int n) {
    for (int i = 0; i < n; ++i) buf[i] = nextByte++;
    return 1;
}
int always() { return 1; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
RAND_METHOD counting = {nullptr, countingBytes, nullptr, nullptr, countingBytes, always};
void useCountingBytes() { RAND_set_rand_method(&counting); }
#pragma GCC diagnostic pop

// The key store is asked on a task of its own while the caller waits for the
// answer. Whether the caller has begun to wait when the answer comes changes
// which of its blocks run, and so the coverage, and so the inputs a seed makes.
// Each task here is started and held until it has answered and stands waiting
// for the task table's lock, which the starter holds: the answer is always
// there before the caller looks.
// Its own blocks report no coverage: how often it looks depends on the system.
__attribute__((no_sanitize_coverage)) bool waitingForLock(pid_t tid) {
    char path[64], buf[512];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    return close && close[1] == ' ' && close[2] == 'S';
}

__attribute__((no_sanitize_coverage)) std::thread startAnswered(std::function<void()> fn) {
    std::atomic<pid_t> tid{0};
    std::thread t([&tid, fn = std::move(fn)] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        fn();
    });
    while (tid.load() == 0) ::sched_yield();
    while (!waitingForLock(tid.load())) ::sched_yield();
    return t;
}

void put(const std::string& name, std::string_view bytes) {
    std::string path = folder() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !platform::writeAll(fd, bytes)) fuzz::broken("cannot write the file");
    ::close(fd);
}

void one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    static const bool once = [] {
        platform::setKeyStore(std::make_shared<fixedKey>());
        platform::startThread = startAnswered;
        useCountingBytes();
        platform::clock.wall = [] { return platform::WallClock::time_point(std::chrono::milliseconds(1765000000000)); };
        return true;
    }();
    (void)once;
    nextByte = 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            put("signin.json", rest);
            put("access.json", rest);
            break;
        case 1:
            if (rest.empty()) return;
            if (auto st = auth::writeSecret(folder() + "/signin.json", rest); !st) fuzz::broken("sealing failed");
            if (auto st = auth::writeSecret(folder() + "/access.json", rest); !st) fuzz::broken("sealing failed");
            if (auto r = auth::readSecret(folder() + "/access.json"); !r || r->plain || r->data != rest)
                fuzz::broken("a sealed file did not open to what was sealed");
            break;
        default: {
            if (auto r = auth::unprotect(rest); !r) (void)r.error().text();
            return;
        }
    }
    if (auto r = auth::readSecret(folder() + "/signin.json"); !r) (void)r.error().text();
    if (auto s = auth::LoadSaved(folder())) {
        if (s->Token.empty() || s->LoginURL.empty()) fuzz::broken("a saved sign-in without token or address");
    }
    (void)auth::LoadAccess(folder(), "https://login.example");
    (void)auth::sameLogin(rest, "https://login.example/");
    return;
}

}  // namespace

// The key store is asked on a task of its own, which frees what it held after
// answering. Its code counts as coverage too: each input waits for its tasks to
// end, or their last steps would land in the next input's count and a run with
// one seed would not repeat.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    one(data, size);
    if (!platform::drainTasks(std::chrono::seconds(10))) fuzz::broken("a key store task did not end");
    return 0;
}
