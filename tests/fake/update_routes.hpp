// The fake login server's update channel: a signed manifest, its signature and
// the release file under /dl/, signed with a key pair made when the channel is
// made (never stored), and the flawed variants a client must refuse.
//
//   fake::UpdateChannel ch;                    // a fresh Ed25519 key pair
//   ch.publish(srv, {.version = 15, .file = "new program"});
//   ... client trusts ch.publicKey() and fetches srv.url() + "/dl/manifest.json" ...
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "fake/server.hpp"

namespace fake {

enum class ReleaseFlaw {
    none,
    badSignature,  // the signature is over other bytes
    wrongDigest,   // the manifest's sha256 is not the file's
    wrongSize,     // the manifest's size is one byte short of the file
    stalledBody,   // the file's answer sends half its body and then nothing
};

struct Release {
    std::int64_t version = 0;
    std::int64_t minVersion = 0;  // 0: none
    std::string name;
    std::string notes;
    std::string file;  // the release file's bytes
    ReleaseFlaw flaw = ReleaseFlaw::none;
};

class UpdateChannel {
public:
    UpdateChannel();
    ~UpdateChannel();
    UpdateChannel(const UpdateChannel&) = delete;
    UpdateChannel& operator=(const UpdateChannel&) = delete;

    // The public key as standard Base64 (what a client builds in).
    std::string publicKey() const;
    // Serves r under /dl/ on s (replacing what was published before).
    void publish(Server& s, const Release& r) const;
    // The manifest text that publish serves for r.
    std::string manifestText(const Release& r) const;
    // Signs bytes; standard Base64.
    std::string sign(const std::string& bytes) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
};

// The SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& bytes);

}  // namespace fake
