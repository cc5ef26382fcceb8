// The self-update channel: the signed release description (manifest) on the
// login server, its check against the release keys built into the program,
// and the streamed, hashed download of the release file it names.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace update {

// A release file is 1 byte to 300 MiB.
inline constexpr std::int64_t MaxSize = 314'572'800;

struct Manifest {
    std::int64_t Version = 0;
    std::string File;
    std::string SHA256;
    std::int64_t Size = 0;
    std::string Notes;
    std::int64_t MinVersion = 0;
    std::string Released;
    std::string Name;

    bool Newer(std::int64_t current) const { return current < Version; }
    bool Mandatory(std::int64_t current) const { return current < MinVersion; }
    // The name shown to players: Name, else the version number.
    std::string Display() const;
};

// One Ed25519 public key.
using Key = std::array<unsigned char, 32>;

extern const platform::Error ErrNoKeys;
extern const platform::Error ErrBadSig;
extern const platform::Error ErrBadManif;
extern const platform::Error ErrBadFile;

// The release key texts built into this program (standard Base64 of 32 bytes).
const std::vector<std::string>& PublicKeys();
// The texts that decode to a key, trimmed of white space; the others are skipped.
std::vector<Key> DecodeKeys(const std::vector<std::string>& texts);

// Checks the manifest's bytes as served against its signature (Base64 text) and
// the release's rules: a manifest signed by one of the keys, naming
// "qvdesktop-<version>.exe" of 1 byte to MaxSize with a 64-digit SHA-256.
platform::Expect<Manifest> Verify(std::string_view manifest, std::string_view sigB64, const std::vector<Key>& keys);

// Fetches and verifies the current manifest from the login server at base.
platform::Expect<Manifest> Latest(const platform::Context& ctx, std::string_view base, const std::vector<Key>& keys);

// Called after each piece with the bytes written so far and the manifest's size.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// Downloads the release file that m names into dst (mode 0755), checking size
// and digest as it arrives; on any failure after the file was made it is
// removed.
platform::Status Download(const platform::Context& ctx, std::string_view base, const Manifest& m,
                          const std::string& dst, const Progress& progress);

}  // namespace update
