/*
 * Turns a password into the value sent in its place. For an existing account credentialFor asks
 * the server for salt and cost, then derives; newCredential draws a fresh salt and contacts no
 * one. Both meet in Derive, which normalises the password, runs it through a keyed HMAC-SHA-256
 * and feeds the digest to Argon2id. A change to any of these steps yields different credentials
 * for the same password.
 */
#include "core/auth/credentials.hpp"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "core/auth/detail.hpp"

#ifndef QV_AUTH_DOMAIN
#error "QV_AUTH_DOMAIN (the pre-hash key) must be set by the build"
#endif
// The literal's closing zero byte is not part of the key, hence the minus one.
static_assert(sizeof(QV_AUTH_DOMAIN) - 1 == 27, "the pre-hash key is 27 bytes");

namespace auth {

const std::string_view domain = QV_AUTH_DOMAIN;

// By default no thread counts as the frame loop, so the guard in Derive works only once this is
// replaced.
std::function<bool()> onFrameLoop = [] { return false; };

void to_json(platform::json& j, const Params& p) { j = platform::json{{"m", p.M}, {"t", p.T}, {"p", p.P}}; }

platform::Status Params::Valid() const {
    // Both ends are allowed: m=19456 t=2 p=1 passes, t=1 fails.
    if (M < Min.M || M > Max.M || T < Min.T || T > Max.T || P < Min.P || P > Max.P)
        return platform::fail(withDetail(ErrParams, "m=" + std::to_string(M) + " t=" + std::to_string(T) +
                                                        " p=" + std::to_string(P)));
    return {};
}

namespace {

// A character's position is its six-bit value; B64Decode spells out the same order, so the two
// must change together.
constexpr char b64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Wipes a secret buffer when it goes out of scope.
template <class T>
struct wipe {
    // Only a reference: declare the guard after its buffer, so that it is destroyed first and
    // wipes memory that still exists.
    T& v;
    ~wipe() {
        if (!v.empty()) OPENSSL_cleanse(v.data(), v.size());
    }
};

std::string nfkc(std::string_view s) {
    if (s.empty()) return {};
    utf8proc_uint8_t* out = nullptr;
    // COMPAT with COMPOSE gives NFKC, which turns a full-width "A" into the plain letter. The
    // library allocates out, and it must be released with free.
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()),
                          &out, utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
    if (n < 0) return std::string(s);
    std::string r(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    // The copy holds password text, so it is wiped before it is released.
    OPENSSL_cleanse(out, static_cast<std::size_t>(n));
    std::free(out);
    return r;
}

}  // namespace

std::string B64(const Bytes& b) {
    std::string out;
    // Rounds up to the exact length: 16 bytes give 22 characters, 32 bytes give 43.
    out.reserve((b.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= b.size(); i += 3) {
        std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += b64Alphabet[(v >> s) & 63];
    }
    // One byte left gives two characters, two give three. The single byte 0xFF becomes 63 and 48,
    // written "_w".
    if (std::size_t rest = b.size() - i; rest > 0) {
        std::uint32_t v = b[i] << 16;
        if (rest == 2) v |= b[i + 1] << 8;
        out += b64Alphabet[(v >> 18) & 63];
        out += b64Alphabet[(v >> 12) & 63];
        if (rest == 2) out += b64Alphabet[(v >> 6) & 63];
    }
    return out;
}

platform::Expect<Bytes> B64Decode(std::string_view s) {
    static const platform::Error bad = platform::Error::make("auth: not valid unpadded URL-safe Base64");
    // One character over a multiple of four carries six bits, too few for a byte.
    if (s.size() % 4 == 1) return platform::fail(bad);
    Bytes out;
    out.reserve(s.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-') v = 62;
        else if (c == '_') v = 63;
        else return platform::fail(bad);
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // Decoding "_w": after 63 and 48 acc is 4080 with 12 bits; shifting by 4 gives 255, and
        // the 4 low bits stay in acc.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

std::string Normalize(std::string_view password) {
    // Valid runs are normalised; a byte that is not UTF-8 is kept and splits the runs.
    std::string out;
    // start is the first byte of the run not yet written, i the byte being examined.
    std::size_t start = 0, i = 0;
    while (i < password.size()) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(password.data() + i),
                                  static_cast<utf8proc_ssize_t>(password.size() - i), &c);
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        // The run is written before the odd byte to keep the order. Normalising everything in one
        // go would fail on that byte and leave the whole password unnormalised.
        out += nfkc(password.substr(start, i - start));
        out += password[i];
        start = ++i;
    }
    out += nfkc(password.substr(start));
    return out;
}

platform::Expect<Bytes> Derive(std::string_view password, const Bytes& salt, const Params& p) {
    if (onFrameLoop && onFrameLoop()) return platform::fail(ErrOnFrameLoop);
    QV_TRY_STATUS(p.Valid());
    if (salt.size() < SaltMinLen || salt.size() > SaltMaxLen) return platform::fail(ErrSalt);

    std::string norm = Normalize(password);
    wipe<std::string> w1{norm};
    // Measured after normalising, which can change the length; the limit counts bytes, not
    // characters.
    if (norm.empty() || norm.size() > MaxPasswordBytes) return platform::fail(ErrPasswordIn);

    Bytes pre(EVP_MAX_MD_SIZE);
    wipe<Bytes> w2{pre};
    unsigned int preLen = 0;
    // Sets preLen to 32; only those bytes of the larger buffer go to Argon2id.
    if (!HMAC(EVP_sha256(), domain.data(), static_cast<int>(domain.size()),
              reinterpret_cast<const unsigned char*>(norm.data()), norm.size(), pre.data(), &preLen))
        return platform::fail("auth: HMAC-SHA-256 is not available");

    Bytes out(CredentialLen);
    // The library takes passes before memory, unlike the field order of Params.
    int rc = argon2id_hash_raw(p.T, p.M, p.P, pre.data(), preLen, salt.data(), salt.size(), out.data(), out.size());
    if (rc != ARGON2_OK)
        return platform::fail(platform::Error::wrap("auth: Argon2id", platform::Error::make(argon2_error_message(rc))));
    return out;
}

platform::Expect<Bytes> NewSalt() {
    Bytes salt(SaltMinLen);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return platform::fail("auth: the system's random source failed");
    return salt;
}

platform::Expect<PreloginInfo> Prelogin(const Client& c, const platform::Context& ctx, std::string_view login) {
    PreloginInfo info;
    QV_TRY_STATUS(c.Do(ctx, "POST", "/api/prelogin", platform::json{{"login", std::string(login)}}, "", info));
    // Both costs are checked, so an unacceptable Current fails a sign-in too, even when Params is
    // fine.
    for (const Params* p : {&info.Params, &info.Current})
        if (auto st = p->Valid(); !st) return platform::fail(withDetail(ErrServerParams, st.error().text()));
    return info;
}

platform::Expect<NewCredential> newCredential(const Client&, std::string_view password, const Params& p) {
    QV_TRY_STATUS(p.Valid());
    QV_TRY(auto salt, NewSalt());
    QV_TRY(auto cred, Derive(password, salt, p));
    return NewCredential{B64(cred), B64(salt)};
}

platform::Expect<std::string> credentialFor(const Client& c, const platform::Context& ctx, std::string_view login,
                                            std::string_view password) {
    QV_TRY(auto info, Prelogin(c, ctx, login));
    // Any other scheme stops here, before the password is used.
    if (info.Scheme != "qvc1") return platform::fail(ErrLegacyAccount);
    // Checks only the encoding; Derive checks the salt's length.
    QV_TRY(auto salt, B64Decode(info.Salt));
    QV_TRY(auto cred, Derive(password, salt, info.Params));
    return B64(cred);
}

}  // namespace auth
