// Sealing of small local secrets for the current user on this machine: AES-256-GCM
// under a random key that lives in the desktop's key store (the Secret Service), so a
// sealed file copied to another account or machine cannot be opened there.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace platform {

// Holds the one sealing key of this user (32 raw bytes). Calls run on a task of
// their own; ctx ends when the caller stops waiting for the answer.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The stored key; empty when none is stored yet; an error when the store cannot be reached.
    virtual Expect<std::string> load(const Context& ctx) = 0;
    // Stores key, replacing any earlier one.
    virtual Status save(const Context& ctx, const std::string& key) = 0;
};

// The Secret Service (libsecret) key store; item names the key, so tests can keep theirs apart.
// It never asks the user anything: a missing or locked keyring is a failure.
std::shared_ptr<KeyStore> secretServiceKeyStore(std::string item = "seal-key");
// Removes that item from the Secret Service (a missing item is no error).
Status forgetSecretServiceKey(const std::string& item);

// The process-wide key store (the Secret Service unless replaced).
std::shared_ptr<KeyStore> keyStore();
void setKeyStore(std::shared_ptr<KeyStore> s);

// How long sealing and opening wait for the key store before they fail with
// ErrKeyStore (a few seconds; replaceable for tests).
Duration keyStoreWait();
void setKeyStoreWait(Duration d);

// The key store could not be reached or refused the key; nothing is sealed then.
extern const Error ErrKeyStore;
// The blob is damaged, or was sealed with another key or another entropy value.
extern const Error ErrSealBroken;

// Seals data with the user's key (created on first use), binding entropy to it.
Expect<std::string> protect(std::string_view data, std::string_view entropy);
// Opens a blob of protect with the same key and entropy.
Expect<std::string> unprotect(std::string_view blob, std::string_view entropy);

}  // namespace platform
