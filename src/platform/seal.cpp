/*
 * Seals and opens byte strings with AES-256-GCM under one 32-byte key fetched from a KeyStore.
 * Both protect and unprotect get the key through askStore, which runs the store conversation on
 * its own task and limits how long the caller waits; only the sealing path may create a key. The
 * default store keeps the key as hex in the Secret Service and turns it back into raw bytes on
 * load. storeMu guards which store is current, while createMu keeps two tasks from creating a key
 * at once. A sealed blob is laid out as format byte, nonce, ciphertext, tag.
 */
#include "platform/seal.hpp"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/encode.hpp"

namespace platform {

const Error ErrKeyStore = Error::make("platform: the desktop's secret store is not available");
const Error ErrSealBroken = Error::make("platform: the sealed data could not be opened");

namespace {

constexpr std::size_t keyLen = 32;
constexpr std::size_t nonceLen = 12;
constexpr std::size_t tagLen = 16;
constexpr unsigned char formatByte = 1;

// The sealing key is kept as hex text: the Secret Service stores text secrets.
const SecretSchema* schema() {
    // SECRET_SCHEMA_NONE makes lookups match the schema name as well as the "item" attribute, so
    // changing either leaves an already stored key unfound.
    static const SecretSchema s = {
        "com.quorvane.desktop.SealingKey",
        SECRET_SCHEMA_NONE,
        {{"item", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// ErrKeyStore with the store's own reason beside it.
class keyStoreError final : public ErrorBase {
public:
    explicit keyStoreError(std::string why) : why_(std::move(why)) {}
    std::string message() const override { return ErrKeyStore.text() + " (" + why_ + ")"; }
    const Error* cause() const override { return &ErrKeyStore; }
private:
    std::string why_;
};

// Both overloads yield an Error whose cause is ErrKeyStore, so callers can test for that one value
// whatever the reason text says.
Error storeError(std::string why) { return Error::of<keyStoreError>(std::move(why)); }

// Takes ownership of err: the message is copied before the free, and the caller must not touch err
// afterwards. A null err is allowed and reads "no answer".
Error storeError(GError* err) {
    std::string why = err && err->message ? err->message : "no answer";
    if (err) g_error_free(err);
    return storeError(why);
}

// Accepts lower-case hex only; anything else gives -1, which load treats as a damaged key.
int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A GCancellable that is cancelled when a context ends.
struct cancelOnDone {
    GCancellable* c = g_cancellable_new();
    std::shared_ptr<void> watch;
    // The callback holds its own reference to the cancellable, so the object stays alive for a
    // cancel that runs while this struct is being destroyed.
    explicit cancelOnDone(const Context& ctx) {
        std::shared_ptr<GCancellable> held(static_cast<GCancellable*>(g_object_ref(c)),
                                           [](GCancellable* p) { g_object_unref(p); });
        watch = ctx.onDone([held] { g_cancellable_cancel(held.get()); });
    }
    ~cancelOnDone() {
        watch.reset();
        g_object_unref(c);
    }
};

// Owns one GObject reference and drops it at scope end, which covers the early returns. Don't copy
// it: each copy would drop the same reference.
template <class T>
struct gobj {
    T* p = nullptr;
    ~gobj() {
        if (p) g_object_unref(p);
    }
};

// The service with a session for secrets; opening it never shows anything.
Expect<SecretService*> openService(GCancellable* c) {
    // On success the caller owns the returned reference; load and save hand it to a gobj at once.
    GError* err = nullptr;
    SecretService* svc = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, &err);
    if (!svc) return fail(storeError(err));
    if (err) g_error_free(err);
    return svc;
}

class secretServiceStore final : public KeyStore {
public:
    explicit secretServiceStore(std::string item) : item_(std::move(item)) {}

    // An empty result means that no key is stored, and keyForSealing takes that as leave to create
    // one. A locked keyring must therefore be an error and not an empty string, or a new key would
    // be made beside one that merely can't be read.
    Expect<std::string> load(const Context& ctx) override {
        cancelOnDone cancel(ctx);
        QV_TRY(SecretService* svc, openService(cancel.c));
        gobj<SecretService> service{svc};
        GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
        // The table has no destroy functions, so it only borrows these pointers; item_ outlives it
        // and the unref frees neither string.
        g_hash_table_insert(attrs, const_cast<char*>("item"), const_cast<char*>(item_.c_str()));
        GError* err = nullptr;
        // No SECRET_SEARCH_UNLOCK: unlocking would ask the user.
        GList* items = secret_service_search_sync(service.p, schema(), attrs,
                                                  static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                                                                 SECRET_SEARCH_LOAD_SECRETS),
                                                  cancel.c, &err);
        g_hash_table_unref(attrs);
        if (err) {
            g_list_free_full(items, g_object_unref);
            return fail(storeError(err));
        }
        std::string hex;
        bool locked = false;
        // Stops at the first item that yields a secret. Locked items are passed over but
        // remembered, so they matter only when no other item could be read.
        for (GList* l = items; l && hex.empty(); l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            if (SecretValue* v = secret_item_get_secret(item)) {
                gsize n = 0;
                const gchar* text = secret_value_get(v, &n);
                if (text) hex.assign(text, n);
                secret_value_unref(v);
            }
        }
        g_list_free_full(items, g_object_unref);
        if (hex.empty()) {
            if (locked) return fail(storeError("the keyring that holds the sealing key is locked"));
            return std::string();
        }
        std::string key;
        // Two digits make one byte, so 64 characters give 32: "1f" becomes 1 * 16 + 15 = 31. A bad
        // digit ends the loop early and leaves key short, which the size check below turns into an
        // error.
        if (hex.size() == keyLen * 2) {
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                int hi = hexVal(hex[i]), lo = hexVal(hex[i + 1]);
                if (hi < 0 || lo < 0) break;
                key += static_cast<char>(hi * 16 + lo);
            }
        }
        OPENSSL_cleanse(hex.data(), hex.size());
        if (key.size() != keyLen) return fail(storeError("the stored sealing key is damaged"));
        return key;
    }

    Status save(const Context& ctx, const std::string& key) override {
        cancelOnDone cancel(ctx);
        QV_TRY(SecretService* svc, openService(cancel.c));
        gobj<SecretService> service{svc};
        GError* err = nullptr;
        // Only a default keyring that exists and is open: making or unlocking one would ask the user.
        gobj<SecretCollection> coll{secret_collection_for_alias_sync(service.p, SECRET_COLLECTION_DEFAULT,
                                                                     SECRET_COLLECTION_NONE, cancel.c, &err)};
        if (err) return fail(storeError(err));
        // A null collection without an error means that no keyring carries the default alias.
        if (!coll.p) return fail(storeError("there is no default keyring"));
        if (secret_collection_get_locked(coll.p)) return fail(storeError("the default keyring is locked"));

        std::string hex = hexEncode(key);
        // libsecret copies the text into its own memory, so the hex can be wiped straight away.
        SecretValue* value = secret_value_new(hex.c_str(), static_cast<gssize>(hex.size()), "text/plain");
        OPENSSL_cleanse(hex.data(), hex.size());
        GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attrs, const_cast<char*>("item"), const_cast<char*>(item_.c_str()));
        // With the REPLACE flag an item with the same attributes is overwritten, so saving again
        // does not pile up keys under one name.
        gobj<SecretItem> item{secret_item_create_sync(coll.p, schema(), attrs, "Quorvane sealing key", value,
                                                      SECRET_ITEM_CREATE_REPLACE, cancel.c, &err)};
        g_hash_table_unref(attrs);
        secret_value_unref(value);
        if (err) return fail(storeError(err));
        if (!item.p) return fail(storeError("the key was refused"));
        return {};
    }

private:
    std::string item_;
};

std::mutex storeMu;
std::shared_ptr<KeyStore> currentStore;
// One creator of the key at a time inside this process.
std::mutex createMu;

// Held as a plain count of nanoseconds so that it can be atomic: askStore reads it without a lock
// while another thread may set it.
std::atomic<std::int64_t> waitNanos{std::chrono::nanoseconds(std::chrono::seconds(5)).count()};

// Creates the default store on first use, and again after setKeyStore was given null. The returned
// shared_ptr keeps a store alive for its user even if it is replaced meanwhile.
std::shared_ptr<KeyStore> activeStore() {
    std::lock_guard lk(storeMu);
    if (!currentStore) currentStore = secretServiceKeyStore();
    return currentStore;
}

// Wipes a key when it goes out of scope.
struct keyBuf {
    std::string k;
    ~keyBuf() { OPENSSL_cleanse(k.data(), k.size()); }
};

// Passes an empty key through as "none stored" but refuses any other size than 32 bytes. The
// cipher setup gets only a pointer and reads 32 bytes from it, so a shorter key must not get that
// far.
Expect<std::string> loadKey(KeyStore& ks, const Context& ctx) {
    auto k = ks.load(ctx);
    if (!k) return k;
    if (!k->empty() && k->size() != keyLen) {
        OPENSSL_cleanse(k->data(), k->size());
        return fail(storeError("the stored sealing key has the wrong size"));
    }
    return k;
}

// createMu is held from the first load to the read-back; otherwise two first sealings could each
// save a key, and data sealed under the replaced one could no longer be opened.
Expect<std::string> keyForSealing(KeyStore& ks, const Context& ctx) {
    std::lock_guard lk(createMu);
    auto k = loadKey(ks, ctx);
    // A failed load returns here too: only a clear "none stored" leads to a new key.
    if (!k || !k->empty()) return k;
    keyBuf fresh{std::string(keyLen, '\0')};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.k.data()), keyLen) != 1)
        return fail("platform: no random bytes for the sealing key");
    QV_TRY_STATUS(ks.save(ctx, fresh.k));
    // Read it back: another process may have stored its key at the same moment.
    k = loadKey(ks, ctx);
    if (k && k->empty()) return fail(storeError("the new sealing key was not kept"));
    return k;
}

// The key from a conversation with the store on a task of its own, or ErrKeyStore
// once keyStoreWait has passed: a store that does not answer holds no caller.
// The conversation is told to stop then, and goes on alone until it does.
Expect<std::string> askStore(std::function<Expect<std::string>(KeyStore&, const Context&)> talk) {
    // Shared by the caller and the task, so it lives until the later of the two is done. The mutex
    // decides the race: either got is filled before the caller gives up, or late is set first and
    // the task wipes its key instead of delivering it.
    struct box {
        std::mutex mu;
        std::condition_variable cv;
        std::optional<Expect<std::string>> got;
        bool late = false;
    };
    auto b = std::make_shared<box>();
    // The deadline is fixed before the task starts, so time spent waiting for the task to run
    // counts too.
    const auto until = Clock::now() + keyStoreWait();
    auto ctx = Context::background().withCancel();
    // Everything is captured by value, because the task may outlive this call and even the store's
    // place as the current one.
    auto started = go([b, ctx, store = activeStore(), talk = std::move(talk)] {
        auto k = talk(*store, ctx);
        std::lock_guard l(b->mu);
        if (b->late) {
            if (k) OPENSSL_cleanse(k->data(), k->size());
            return;
        }
        b->got = std::move(k);
        b->cv.notify_all();
    });
    if (!started) return fail(storeError("it could not be asked: " + started.error().text()));
    std::optional<Expect<std::string>> got;
    {
        std::unique_lock l(b->mu);
        b->cv.wait_until(l, until, [&] { return b->got.has_value(); });
        b->late = true;
        got = std::move(b->got);
    }
    ctx.cancel();  // the conversation, if still going, is told to stop
    if (!got) return fail(storeError("the desktop's key store did not answer in time"));
    return std::move(*got);
}

// The constructor may leave p null; protect and unprotect test it first in their call chains, and
// freeing null is harmless.
struct cipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~cipherCtx() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::shared_ptr<KeyStore> secretServiceKeyStore(std::string item) {
    return std::make_shared<secretServiceStore>(std::move(item));
}

// Calls libsecret directly on the caller's thread, without askStore's time limit. Only err counts
// as failure, so finding nothing to remove succeeds.
Status forgetSecretServiceKey(const std::string& item) {
    GError* err = nullptr;
    secret_password_clear_sync(schema(), nullptr, &err, "item", item.c_str(), nullptr);
    if (err) return fail(storeError(err));
    return {};
}

std::shared_ptr<KeyStore> keyStore() { return activeStore(); }

void setKeyStore(std::shared_ptr<KeyStore> s) {
    std::lock_guard lk(storeMu);
    currentStore = std::move(s);
}

Duration keyStoreWait() { return Duration(waitNanos.load()); }
void setKeyStoreWait(Duration d) { waitNanos = d.count(); }

// The blob is 29 bytes longer than the data: 5 bytes of data give 1 + 12 + 5 + 16 = 34.
Expect<std::string> protect(std::string_view data, std::string_view entropy) {
    QV_TRY(std::string k, askStore(keyForSealing));
    keyBuf key{std::move(k)};

    std::string out(1 + nonceLen + data.size() + tagLen, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = formatByte;
    // Each blob needs a fresh nonce, since GCM loses its protection when a nonce repeats under the
    // same key. It is stored in the blob because opening needs it again.
    if (RAND_bytes(o + 1, nonceLen) != 1) return fail("platform: no random bytes for sealing");

    cipherCtx c;
    int n = 0, m = 0;
    // The update with a null output feeds entropy in as associated data: the tag covers it but the
    // blob doesn't hold it, so the opener must supply the same value. The next update overwrites n
    // with the ciphertext length. GCM ciphertext is as long as the data, so the tag goes right
    // behind it.
    if (!c.p || EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, bytes(key.k), o + 1) != 1 ||
        EVP_EncryptUpdate(c.p, nullptr, &n, bytes(entropy), static_cast<int>(entropy.size())) != 1 ||
        EVP_EncryptUpdate(c.p, o + 1 + nonceLen, &n, bytes(data), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(c.p, o + 1 + nonceLen + n, &m) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, tagLen, o + 1 + nonceLen + data.size()) != 1)
        return fail("platform: sealing failed");
    return out;
}

Expect<std::string> unprotect(std::string_view blob, std::string_view entropy) {
    // The shortest valid blob is 29 bytes, which is empty data sealed. Checking this first keeps
    // the length subtraction below from wrapping, and rejects a malformed blob without waiting for
    // the store.
    if (blob.size() < 1 + nonceLen + tagLen || static_cast<unsigned char>(blob[0]) != formatByte)
        return fail(ErrSealBroken);
    // Uses loadKey and not keyForSealing: a newly made key could not open an existing blob.
    QV_TRY(std::string k, askStore(loadKey));
    if (k.empty()) return fail(Error::wrap("no sealing key is stored", ErrSealBroken));
    keyBuf key{std::move(k)};

    const auto* b = bytes(blob);
    std::size_t len = blob.size() - 1 - nonceLen - tagLen;
    std::string out(len, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    unsigned char tag[tagLen];
    std::copy(b + 1 + nonceLen + len, b + blob.size(), tag);

    cipherCtx c;
    int n = 0, m = 0;
    // The tag has to be set before the final call, which is the step that compares it. Until that
    // succeeds, the bytes in out are unverified.
    bool ok = c.p && EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, bytes(key.k), b + 1) == 1 &&
              EVP_DecryptUpdate(c.p, nullptr, &n, bytes(entropy), static_cast<int>(entropy.size())) == 1 &&
              EVP_DecryptUpdate(c.p, o, &n, b + 1 + nonceLen, static_cast<int>(len)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, tagLen, tag) == 1 &&
              EVP_DecryptFinal_ex(c.p, o + n, &m) == 1;
    if (!ok) {
        // Wipes the unverified plaintext, so a failed opening gives the caller nothing of it.
        OPENSSL_cleanse(out.data(), out.size());
        return fail(ErrSealBroken);
    }
    return out;
}

}  // namespace platform
