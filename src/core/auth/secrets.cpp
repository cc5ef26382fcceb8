/*
 * Stores the sign-in and the access pass as sealed files and reads them back. Saving makes the
 * state folder, builds JSON text, seals it and replaces the file through writeSecret. Loading
 * checks that the folder is the user's own, opens the file with readSecret and decodes the JSON;
 * failures there simply mean that nothing is saved. A file found in plain form is still used and
 * is written again sealed.
 */
#include "core/auth/secrets.hpp"

#include "platform/encode.hpp"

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

// The final zero of the literal is not part of the entropy, hence the minus one. A value of the
// wrong length stops the build.
static_assert(sizeof(QV_SEAL_ENTROPY) - 1 == 30, "the sealing entropy is 30 ASCII characters");
const std::string_view entropyBlob = QV_SEAL_ENTROPY;

namespace {

const platform::Error errNothing = platform::Error::make("auth: nothing to protect");
const platform::Error errEmptyBlob = platform::Error::make("auth: empty blob");

// Secret files are tiny; anything far larger is not ours.
constexpr std::size_t maxSecretFile = 1 << 20;

std::string b64Std(std::string_view in) { return platform::base64Encode(in); }

// Replaces the decoder's own error with one that names the sealed file.
platform::Expect<std::string> unB64Std(std::string_view in) {
    auto out = platform::base64Decode(in);
    if (!out) return platform::fail("auth: the sealed file's data is not Base64");
    return std::move(*out);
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

// The outer form of a file on disk: v tells the format, and dpapi holds the sealed bytes in
// Base64.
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
    // Refused before sealing, just as unprotect refuses an empty blob, so empty content is an
    // error in both directions.
    if (data.empty()) return platform::fail(errNothing);
    return platform::protect(data, entropyBlob);
}

platform::Expect<std::string> unprotect(std::string_view blob) {
    if (blob.empty()) return platform::fail(errEmptyBlob);
    return platform::unprotect(blob, entropyBlob);
}

platform::Status writeSecret(const std::string& path, std::string_view data) {
    QV_TRY(auto sealed, protect(data));
    // Putting the JSON together by hand works because Base64 text has no character that needs
    // escaping. readSecret accepts only this version number as sealed.
    const std::string body = R"({"v":2,"dpapi":")" + b64Std(sealed) + "\"}";

    if (auto st = platform::writeFileAtomic(path, body); !st) return platform::fail(platform::Error::wrap("auth", st.error()));
    return {};
}

platform::Expect<SecretText> readSecret(const std::string& path) {
    auto bytes = platform::readOwnFile(path, maxSecretFile);
    if (!bytes) return platform::fail(platform::Error::wrap("auth", bytes.error()));
    // Text that does not decode, has another version or has no sealed data falls through to the
    // plain result below.
    if (auto f = platform::decodeText<sealedFile>(*bytes); f && f->v == 2 && !f->dpapi.empty()) {
        // From here on the file counts as sealed, so bad Base64 or a failed unsealing is an error
        // and the raw text is not returned as plain.
        QV_TRY(auto blob, unB64Std(f->dpapi));
        QV_TRY(auto data, unprotect(blob));
        return SecretText{std::move(data), false};
    }
    return SecretText{std::move(*bytes), true};
}

platform::Status Saved::Save(const std::string& folder) const {
    // The folder has to exist before writeSecret can put a file into it.
    QV_TRY_STATUS(MakeStateDir(folder));
    QV_TRY(auto text,
           jsonText({{"login_url", LoginURL}, {"token", Token}, {"username", Username}, {"expires_at", Expires}}));
    return writeSecret(fileIn(folder, "signin.json"), text);
}

std::optional<Saved> LoadSaved(const std::string& folder) {
    if (!platform::ownFolder(StateDir(folder))) return std::nullopt;
    auto text = readSecret(fileIn(folder, "signin.json"));
    if (!text) return std::nullopt;
    auto s = platform::decodeText<Saved>(text->data);
    // Without a token or a login address the record is of no use. It counts as not saved, but the
    // file is left in place.
    if (!s || s->Token.empty() || s->LoginURL.empty()) return std::nullopt;
    // A sign-in is still valid at the exact millisecond of Expires; zero and negative values skip
    // the check.
    if (s->Expires > 0 && platform::unixMillis() > s->Expires) {
        ClearSaved(folder);
        return std::nullopt;
    }
    // Seals a plain file after its first successful load. A failure is ignored because the sign-in
    // in hand is still good, and the next load tries again.
    if (text->plain) (void)s->Save(folder);
    return *s;
}

// True for an expired or unreadable file as well, so LoadSaved can still find nothing afterwards.
bool HasSaved(const std::string& folder) { return ::access(fileIn(folder, "signin.json").c_str(), F_OK) == 0; }

// The result of unlink is dropped, so clearing a file that is not there does nothing.
void ClearSaved(const std::string& folder) { ::unlink(fileIn(folder, "signin.json").c_str()); }

platform::Status SaveAccess(const std::string& folder, const std::string& loginURL, const std::string& pass) {
    QV_TRY_STATUS(MakeStateDir(folder));
    QV_TRY(auto text, jsonText({{"login_url", loginURL}, {"pass", pass}}));
    return writeSecret(fileIn(folder, "access.json"), text);
}

std::string LoadAccess(const std::string& folder, const std::string& loginURL) {
    if (!platform::ownFolder(StateDir(folder))) return {};
    auto text = readSecret(fileIn(folder, "access.json"));
    if (!text) return {};
    auto a = platform::decodeText<savedAccess>(text->data);
    // The pass is handed out only for the login it was saved with. For another login the caller
    // gets an empty text and the file stays.
    if (!a || !sameLogin(a->LoginURL, loginURL)) return {};
    // Keeps the stored spelling of the address, which may differ from loginURL in case or trailing
    // slashes.
    if (text->plain) (void)SaveAccess(folder, a->LoginURL, a->Pass);
    return a->Pass;
}

void ClearAccess(const std::string& folder) { ::unlink(fileIn(folder, "access.json").c_str()); }

bool sameLogin(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view s) {
        // Blanks go first, because one at the end would hide the slashes behind it: " Example// "
        // and "example" are equal.
        std::string t = platform::utf8::trimSpace(s);
        while (!t.empty() && t.back() == '/') t.pop_back();
        return t;
    };
    return platform::utf8::equalFold(norm(a), norm(b));
}

}  // namespace auth
