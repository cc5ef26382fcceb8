/*
 * Gets a release in two stages. Latest fetches the manifest and its signature and hands both to
 * Verify; Download takes a Manifest and streams the file it names to disk. Verify reads no field
 * until the signature over the raw bytes has matched one of the keys, which DecodeKeys makes from
 * text. The size and SHA-256 in the manifest then decide whether the downloaded bytes are
 * accepted, so the signature covers the file indirectly. Failures come back as platform errors,
 * and a rejected download is deleted again.
 */
#include "core/update/channel.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <re2/re2.h>

#include "core/game/http.hpp"
#include "platform/encode.hpp"
#include "platform/http.hpp"
#include "platform/jsonrec.hpp"
#include "platform/utf8.hpp"

// These strings are the keys used in the manifest's JSON. A manifest without version or size
// cannot pass Verify, because both members start at 0 and 0 is refused.
QV_JSON_FIELDS(update::Manifest, field("version", &update::Manifest::Version), field("file", &update::Manifest::File),
               field("sha256", &update::Manifest::SHA256), field("size", &update::Manifest::Size),
               field("notes", &update::Manifest::Notes), field("min_version", &update::Manifest::MinVersion),
               field("released", &update::Manifest::Released), field("name", &update::Manifest::Name))

namespace update {

const platform::Error ErrNoKeys = platform::Error::make("update: this client has no update key");
const platform::Error ErrBadSig = platform::Error::make("update: the manifest is not signed by the release key");
const platform::Error ErrBadManif = platform::Error::make("update: the manifest is not acceptable");
const platform::Error ErrBadFile = platform::Error::make("update: the downloaded file is not the one the manifest names");

namespace {

// A manifest longer than this arrives cut, and then fails the signature check because the signed
// bytes differ.
constexpr std::size_t manifestLimit = 65'536;
constexpr std::size_t signatureLimit = 1'024;
constexpr std::size_t pieceSize = 65'536;
// A request of this channel with no deadline of the caller's ends after this.
constexpr auto requestLimit = std::chrono::minutes(10);

// Up to six digits caps the version at 999999. The pattern alone lets "qvdesktop-007.exe" through;
// Verify's comparison with the version number turns it down.
const RE2& fileNameForm() {
    static const RE2 re(R"(^qvdesktop-[0-9]{1,6}\.exe$)");
    return re;
}

bool ed25519Verifies(const Key& key, std::string_view msg, const std::string& sig) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pk(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    if (!pk) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named here, and the message must be given whole
    // in the single call below.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, pk.get()) != 1) return false;
    return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

bool isHex64(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// isHex64 lets both letter cases through, so the digest comparison has to ignore case.
bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool fileNameFits(const Manifest& m) { return RE2::FullMatch(m.File, fileNameForm()); }
bool sizeFits(std::int64_t size) { return size >= 1 && size <= MaxSize; }

std::string withoutTrailingSlash(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base);
}

// GET of url, its body cut at limit (the rest is never read).
platform::Expect<std::string> fetch(const platform::Context& ctx, const std::string& url, std::size_t limit) {
    QV_TRY(auto checked, game::SecureURL(url));
    platform::http::Request req;
    req.url = checked.text;  // what was checked is what is fetched
    req.ctx = ctx.withTimeout(requestLimit);
    req.maxBody = limit;
    req.keepPartial = true;
    QV_TRY(auto resp, platform::http::transport()->roundTrip(req));
    if (resp.status != 200) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " answered %d", resp.status);
        return platform::fail("update: " + url + buf);
    }
    return std::move(resp.body);
}

class sha256 {
public:
    sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
    void add(std::string_view s) { EVP_DigestUpdate(ctx_.get(), s.data(), s.size()); }
    // Finishes the context, so call it once and add nothing afterwards.
    std::string hex() {
        unsigned char d[32];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_.get(), d, &n);
        return platform::hexEncode(d, n);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

std::string Manifest::Display() const { return Name.empty() ? std::to_string(Version) : Name; }

const std::vector<std::string>& PublicKeys() {
    static const std::vector<std::string> keys{QV_UPDATE_KEY};
    return keys;
}

std::vector<Key> DecodeKeys(const std::vector<std::string>& texts) {
    std::vector<Key> out;
    for (const auto& t : texts) {
        auto raw = platform::base64Decode(platform::utf8::trimSpace(t));
        // The exact length is needed for the copy below, which fills the 32-byte Key without
        // checking. If every text is skipped, the empty result makes Verify answer ErrNoKeys.
        if (!raw || raw->size() != 32) continue;
        Key k;
        std::copy(raw->begin(), raw->end(), k.begin());
        out.push_back(k);
    }
    return out;
}

platform::Expect<Manifest> Verify(std::string_view manifest, std::string_view sigB64, const std::vector<Key>& keys) {
    if (keys.empty()) return platform::fail(ErrNoKeys);
    auto sig = platform::base64Decode(platform::utf8::trimSpace(sigB64));
    if (!sig || sig->size() != 64) return platform::fail(ErrBadSig);
    bool signedByOne = false;
    for (const auto& k : keys)
        if (ed25519Verifies(k, manifest, *sig)) signedByOne = true;
    if (!signedByOne) return platform::fail(ErrBadSig);

    // Parsed only now, so the JSON decoder never sees bytes that no key has signed.
    auto m = platform::decodeText<Manifest>(manifest);
    if (!m) return platform::fail(ErrBadManif);
    // With Version 42 only "qvdesktop-42.exe" passes. The pattern also limits the version to six
    // digits, so 1000000 is refused even when the name agrees with it.
    if (m->Version <= 0 || !fileNameFits(*m) || m->File != "qvdesktop-" + std::to_string(m->Version) + ".exe")
        return platform::fail(ErrBadManif);
    if (!sizeFits(m->Size) || !isHex64(m->SHA256)) return platform::fail(ErrBadManif);
    return m;
}

platform::Expect<Manifest> Latest(const platform::Context& ctx, std::string_view base, const std::vector<Key>& keys) {
    const std::string root = withoutTrailingSlash(base);
    QV_TRY(auto manifest, fetch(ctx, root + "/dl/manifest.json", manifestLimit));
    // The two files are fetched separately; if the release changes between the requests, the pair
    // does not match and Verify answers ErrBadSig.
    QV_TRY(auto sig, fetch(ctx, root + "/dl/manifest.json.sig", signatureLimit));
    return Verify(manifest, sig, keys);
}

platform::Status Download(const platform::Context& ctx, std::string_view base, const Manifest& m,
                          const std::string& dst, const Progress& progress) {
    QV_TRY_STATUS(game::CheckSecureURL(base));
    // Download does not rely on Verify having run for these two: the name goes into the URL and
    // the size limits what is written.
    if (!fileNameFits(m) || !sizeFits(m.Size)) return platform::fail(ErrBadManif);
    QV_TRY(auto checked, game::SecureURL(withoutTrailingSlash(base) + "/dl/" + m.File));

    platform::http::Request req;
    req.url = checked.text;
    req.ctx = ctx.withTimeout(requestLimit);

    // The file is made once the answer is known to be the release; every
    // failure after that removes it.
    int fd = -1;
    // Set only after a successful open, so a dst that could not be opened is not deleted at the
    // end.
    bool made = false;
    std::int64_t count = 0;
    sha256 digest;
    req.sink = [&](int status, std::string_view data) -> platform::Status {
        // Checked before the open, so the body of an error answer neither creates nor truncates
        // dst.
        if (status != 200) return platform::fail("update: the download answered " + std::to_string(status));
        if (!made) {
            fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
            if (fd < 0) return platform::fail(dst + ": " + std::system_category().message(errno));
            ::fchmod(fd, 0755);  // an existing file keeps its mode on O_TRUNC
            made = true;
        }
        // Pieces are written in at most 64 KiB at a time, each counted before it is hashed.
        while (!data.empty()) {
            // For example, 100000 bytes arriving at once become pieces of 65536 and 34464, with a
            // progress call after each.
            auto part = data.substr(0, pieceSize);
            data.remove_prefix(part.size());
            count += static_cast<std::int64_t>(part.size());
            // Tested before the write, so the file never grows past the manifest's size.
            if (count > m.Size) return platform::fail(ErrBadFile);
            digest.add(part);
            for (std::size_t off = 0; off < part.size();) {
                auto n = ::write(fd, part.data() + off, part.size() - off);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return platform::fail(dst + ": " + std::system_category().message(errno));
                }
                off += static_cast<std::size_t>(n);
            }
            if (progress) progress(count, m.Size);
        }
        return {};
    };

    auto resp = platform::http::transport()->roundTrip(req);
    platform::Status result;
    if (!resp) {
        result = platform::fail(resp.error());
    } else if (resp->status != 200) {
        result = platform::fail("update: the download answered " + std::to_string(resp->status));
    }
    if (fd >= 0) {
        // The loop's error wins over an error of closing.
        if (::close(fd) != 0 && result)
            result = platform::fail(dst + ": " + std::system_category().message(errno));
    }
    // Catches short downloads too: an empty body never opens dst, leaves count at 0 and fails here
    // because Size is at least 1. The digest is finished only when the count matches.
    if (result && (count != m.Size || !lowerEquals(digest.hex(), m.SHA256))) result = platform::fail(ErrBadFile);
    if (!result && made) ::unlink(dst.c_str());
    return result;
}

}  // namespace update
