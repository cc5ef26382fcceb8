/*
 * Plays the release side of an update download: it builds a JSON manifest, signs that exact text
 * with Ed25519 and registers three GET answers on a fake server. publish drives the rest, passing
 * manifestText's string to sign and serving the same bytes, so manifest and signature match unless
 * a flaw is asked for. The key pair is made in the constructor and only read afterwards, so all
 * releases of one channel verify with one public key.
 */
#include "fake/update_routes.hpp"

#include <openssl/evp.h>

#include <stdexcept>

#include "platform/encode.hpp"

namespace fake {

namespace {

// EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and then a NUL; the extra
// byte holds that NUL and resize drops it. 32 bytes need 45 here and return 44 characters.
std::string base64(const unsigned char* p, std::size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n));
    out.resize(static_cast<std::size_t>(len));
    return out;
}

}  // namespace

struct UpdateChannel::Keys {
    EVP_PKEY* pkey = nullptr;
    ~Keys() { EVP_PKEY_free(pkey); }
};

UpdateChannel::UpdateChannel() : keys_(std::make_unique<Keys>()) {
    keys_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!keys_->pkey) throw std::runtime_error("fake update channel: no Ed25519 key pair");
}

// Defined here, where Keys is complete; unique_ptr could not delete it from the header.
UpdateChannel::~UpdateChannel() = default;

std::string UpdateChannel::publicKey() const {
    unsigned char raw[32];
    std::size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(keys_->pkey, raw, &n);
    return base64(raw, n);
}

std::string UpdateChannel::sign(const std::string& bytes) const {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t n = sizeof sig;
    // The digest stays null because Ed25519 hashes the message itself, and it signs in one call,
    // not through update and final steps.
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, keys_->pkey);
    EVP_DigestSign(md, sig, &n, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(md);
    return base64(sig, n);
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    return platform::hexEncode(d, n);
}

std::string UpdateChannel::manifestText(const Release& r) const {
    nlohmann::json m = {{"version", r.version},
                        {"file", "qvdesktop-" + std::to_string(r.version) + ".exe"},
                        {"sha256", r.flaw == ReleaseFlaw::wrongDigest ? sha256Hex(r.file + "x") : sha256Hex(r.file)},
                        {"size", static_cast<std::int64_t>(r.file.size()) - (r.flaw == ReleaseFlaw::wrongSize ? 1 : 0)},
                        {"released", "2026-12-01"}};
    if (r.minVersion > 0) m["min_version"] = r.minVersion;
    if (!r.name.empty()) m["name"] = r.name;
    if (!r.notes.empty()) m["notes"] = r.notes;
    return m.dump(2);
}

void UpdateChannel::publish(Server& s, const Release& r) const {
    const std::string manifest = manifestText(r);
    // The extra space gives a well-formed signature that does not verify over the served manifest.
    const std::string sig = r.flaw == ReleaseFlaw::badSignature ? sign(manifest + " ") : sign(manifest);
    s.reply("GET", "/dl/manifest.json", Reply::text(200, manifest, "application/json"));
    s.reply("GET", "/dl/manifest.json.sig", Reply::text(200, sig + "\n"));
    const std::string path = "/dl/qvdesktop-" + std::to_string(r.version) + ".exe";
    if (r.flaw == ReleaseFlaw::stalledBody) {
        // The head promises the whole length but half follows: for an 11-byte file, Content-Length
        // is 11 and 5 bytes are sent.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(r.file.size()) + "\r\n\r\n";
        s.reply("GET", path, Reply::stalled(head + r.file.substr(0, r.file.size() / 2)));
    } else {
        s.reply("GET", path, Reply::text(200, r.file, "application/octet-stream"));
    }
}

}  // namespace fake
