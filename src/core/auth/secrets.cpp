#include "core/auth/secrets.hpp"

#include "platform/files.hpp"
#include "platform/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/auth/device.hpp"
#include "platform/seal.hpp"
#include "platform/clock.hpp"

#ifndef QV_SEAL_ENTROPY
#error "QV_SEAL_ENTROPY is set by the build (src/core/auth/CMakeLists.txt)"
#endif

namespace auth {

static_assert(sizeof(QV_SEAL_ENTROPY) - 1 == 30, "the sealing entropy is 30 ASCII characters");
const std::string_view entropyBlob = QV_SEAL_ENTROPY;

namespace {

const platform::Error errNothing = platform::Error::make("auth: nothing to protect");
const platform::Error errEmptyBlob = platform::Error::make("auth: empty blob");

// Secret files are tiny; anything far larger is not ours.
constexpr std::size_t maxSecretFile = 1 << 20;

const char* b64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string b64Std(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                     static_cast<unsigned char>(in[i + 2]);
        out += b64Alphabet[v >> 18];
        out += b64Alphabet[(v >> 12) & 63];
        out += b64Alphabet[(v >> 6) & 63];
        out += b64Alphabet[v & 63];
    }
    if (std::size_t rest = in.size() - i) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += b64Alphabet[v >> 18];
        out += b64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? b64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int b64Val(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 with padding, strictly.
platform::Expect<std::string> unB64Std(std::string_view in) {
    const auto bad = platform::Error::make("auth: the sealed file's data is not Base64");
    if (in.size() % 4 != 0) return platform::fail(bad);
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int pad = last ? (in[i + 3] == '=') + (in[i + 2] == '=') : 0;
        if (pad == 1 && in[i + 2] == '=') return platform::fail(bad);
        int v[4] = {b64Val(in[i]), b64Val(in[i + 1]), pad >= 2 ? 0 : b64Val(in[i + 2]), pad >= 1 ? 0 : b64Val(in[i + 3])};
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) return platform::fail(bad);
        unsigned n = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return out;
}

std::string fileIn(const std::string& folder, const char* name) { return StateDir(folder) + "/" + name; }

// JSON text of j; text that is not UTF-8 is refused rather than thrown.
platform::Expect<std::string> jsonText(const platform::json& j) {
    try {
        return j.dump();
    } catch (const std::exception& e) {
        return platform::fail(platform::Error::wrap("auth: cannot save", platform::Error::make(e.what())));
    }
}

struct sealedFile {
    std::int64_t v = 0;
    std::string dpapi;
};

struct savedAccess {
    std::string LoginURL;
    std::string Pass;
};

}  // namespace
}  // namespace auth

QV_JSON_FIELDS(auth::sealedFile, field("v", &auth::sealedFile::v), field("dpapi", &auth::sealedFile::dpapi))
QV_JSON_FIELDS(auth::savedAccess, field("login_url", &auth::savedAccess::LoginURL),
               field("pass", &auth::savedAccess::Pass))

namespace auth {

platform::Expect<std::string> protect(std::string_view data) {
    if (data.empty()) return platform::fail(errNothing);
    return platform::protect(data, entropyBlob);
}

platform::Expect<std::string> unprotect(std::string_view blob) {
    if (blob.empty()) return platform::fail(errEmptyBlob);
    return platform::unprotect(blob, entropyBlob);
}

platform::Status writeSecret(const std::string& path, std::string_view data) {
    QV_TRY(auto sealed, protect(data));
    const std::string body = R"({"v":2,"dpapi":")" + b64Std(sealed) + "\"}";

    if (auto st = platform::writeFileAtomic(path, body); !st) return platform::fail(platform::Error::wrap("auth", st.error()));
    return {};
}

platform::Expect<SecretText> readSecret(const std::string& path) {
    auto bytes = platform::readOwnFile(path, maxSecretFile);
    if (!bytes) return platform::fail(platform::Error::wrap("auth", bytes.error()));
    if (auto f = platform::decodeText<sealedFile>(*bytes); f && f->v == 2 && !f->dpapi.empty()) {
        QV_TRY(auto blob, unB64Std(f->dpapi));
        QV_TRY(auto data, unprotect(blob));
        return SecretText{std::move(data), false};
    }
    return SecretText{std::move(*bytes), true};
}

platform::Status Saved::Save(const std::string& folder) const {
    if (auto st = MakeStateDir(folder); !st) return st;
    auto text = jsonText({{"login_url", LoginURL}, {"token", Token}, {"username", Username}, {"expires_at", Expires}});
    if (!text) return platform::fail(text.error());
    return writeSecret(fileIn(folder, "signin.json"), *text);
}

std::optional<Saved> LoadSaved(const std::string& folder) {
    if (!platform::ownFolder(StateDir(folder))) return std::nullopt;
    auto text = readSecret(fileIn(folder, "signin.json"));
    if (!text) return std::nullopt;
    auto s = platform::decodeText<Saved>(text->data);
    if (!s || s->Token.empty() || s->LoginURL.empty()) return std::nullopt;
    if (s->Expires > 0 && platform::unixMillis() > s->Expires) {
        ClearSaved(folder);
        return std::nullopt;
    }
    if (text->plain) (void)s->Save(folder);
    return *s;
}

bool HasSaved(const std::string& folder) { return ::access(fileIn(folder, "signin.json").c_str(), F_OK) == 0; }

void ClearSaved(const std::string& folder) { ::unlink(fileIn(folder, "signin.json").c_str()); }

platform::Status SaveAccess(const std::string& folder, const std::string& loginURL, const std::string& pass) {
    if (auto st = MakeStateDir(folder); !st) return st;
    auto text = jsonText({{"login_url", loginURL}, {"pass", pass}});
    if (!text) return platform::fail(text.error());
    return writeSecret(fileIn(folder, "access.json"), *text);
}

std::string LoadAccess(const std::string& folder, const std::string& loginURL) {
    if (!platform::ownFolder(StateDir(folder))) return {};
    auto text = readSecret(fileIn(folder, "access.json"));
    if (!text) return {};
    auto a = platform::decodeText<savedAccess>(text->data);
    if (!a || !sameLogin(a->LoginURL, loginURL)) return {};
    if (text->plain) (void)SaveAccess(folder, a->LoginURL, a->Pass);
    return a->Pass;
}

void ClearAccess(const std::string& folder) { ::unlink(fileIn(folder, "access.json").c_str()); }

bool sameLogin(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        std::string t = platform::utf8::trimSpace(s);
        while (!t.empty() && t.back() == '/') t.pop_back();
        return t;
    };
    return platform::utf8::equalFold(norm(a), norm(b));
}

}  // namespace auth
