// The self-update manifest and its signature. The first byte picks the mode:
//   0: the rest is a manifest, signed here with a test key, so its decoding
//      and the release's rules are what vary;
//   1: the rest is a manifest, 0x1E, and the signature text as served;
//   2: the rest is key texts separated by 0x1E (the built-in key list's reader).
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/update/channel.hpp"
#include "fuzz_util.hpp"

namespace {

struct signer {
    EVP_PKEY* key = nullptr;
    update::Key pub{};
    signer() {
        unsigned char seed[32];
        for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
        std::size_t n = pub.size();
        if (!key || EVP_PKEY_get_raw_public_key(key, pub.data(), &n) != 1) fuzz::broken("no test key");
    }
    std::string sign(std::string_view msg) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char sig[64];
        std::size_t n = sizeof sig;
        if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key) != 1 ||
            EVP_DigestSign(md.get(), sig, &n, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) != 1)
            fuzz::broken("signing failed");
        unsigned char text[100];
        int len = EVP_EncodeBlock(text, sig, static_cast<int>(n));
        return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const signer s;
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<update::Key> keys = {s.pub};
    platform::Expect<update::Manifest> m = platform::fail("none");
    switch (data[0] % 3) {
        case 0: m = update::Verify(rest, s.sign(rest), keys); break;
        case 1: {
            auto p = fuzz::parts(data + 1, size - 1, 2);
            m = update::Verify(p[0], p.size() > 1 ? p[1] : std::string_view(), keys);
            break;
        }
        default: {
            std::vector<std::string> texts;
            for (auto p : fuzz::parts(data + 1, size - 1, 8)) texts.emplace_back(p);
            (void)update::DecodeKeys(texts);
            return 0;
        }
    }
    if (!m) {
        (void)m.error().text();
        return 0;
    }
    if (m->File != "qvdesktop-" + std::to_string(m->Version) + ".exe") fuzz::broken("a release file of another name");
    if (m->Size < 1 || m->Size > update::MaxSize) fuzz::broken("a release size out of range");
    (void)m->Display();
    (void)m->Newer(14);
    (void)m->Mandatory(14);
    return 0;
}
