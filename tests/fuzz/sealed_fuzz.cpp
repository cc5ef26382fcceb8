// Sealed files: "signin.json" and "access.json" as read back from the state
// folder (the {"v":2,"dpapi":...} envelope, Base64, AES-GCM opening, the
// record inside, older plain files), and blobs opened directly. The key
// store is a fixed key in memory. The first byte picks the mode:
//   0: the rest is the file as it lies on disk;
//   1: the rest is sealed properly first, so the record inside is what varies;
//   2: the rest is a blob handed to the opener.
#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock.hpp"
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

void put(const std::string& name, std::string_view bytes) {
    std::string path = folder() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !platform::writeAll(fd, bytes)) fuzz::broken("cannot write the file");
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const bool once = [] {
        platform::setKeyStore(std::make_shared<fixedKey>());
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
            if (rest.empty()) return 0;
            if (auto st = auth::writeSecret(folder() + "/signin.json", rest); !st) fuzz::broken("sealing failed");
            if (auto st = auth::writeSecret(folder() + "/access.json", rest); !st) fuzz::broken("sealing failed");
            if (auto r = auth::readSecret(folder() + "/access.json"); !r || r->plain || r->data != rest)
                fuzz::broken("a sealed file did not open to what was sealed");
            break;
        default: {
            if (auto r = auth::unprotect(rest); !r) (void)r.error().text();
            return 0;
        }
    }
    if (auto r = auth::readSecret(folder() + "/signin.json"); !r) (void)r.error().text();
    if (auto s = auth::LoadSaved(folder())) {
        if (s->Token.empty() || s->LoginURL.empty()) fuzz::broken("a saved sign-in without token or address");
    }
    (void)auth::LoadAccess(folder(), "https://login.example");
    (void)auth::sameLogin(rest, "https://login.example/");
    return 0;
}
