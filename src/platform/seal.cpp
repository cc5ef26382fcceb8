#include "platform/seal.hpp"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <mutex>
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

Error storeError(std::string why) { return Error::of<keyStoreError>(std::move(why)); }

Error storeError(GError* err) {
    std::string why = err && err->message ? err->message : "no answer";
    if (err) g_error_free(err);
    return storeError(why);
}

int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

class secretServiceStore final : public KeyStore {
public:
    explicit secretServiceStore(std::string item) : item_(std::move(item)) {}

    Expect<std::string> load() override {
        GError* err = nullptr;
        gchar* pw = secret_password_lookup_sync(schema(), nullptr, &err, "item", item_.c_str(), nullptr);
        if (err) return fail(storeError(err));
        if (!pw) return std::string();
        std::string hex(pw);
        secret_password_free(pw);
        std::string key;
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

    Status save(const std::string& key) override {
        std::string hex = hexEncode(key);
        GError* err = nullptr;
        gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Quorvane sealing key",
                                                 hex.c_str(), nullptr, &err, "item", item_.c_str(), nullptr);
        OPENSSL_cleanse(hex.data(), hex.size());
        if (err) return fail(storeError(err));
        if (!ok) return fail(storeError("the key was refused"));
        return {};
    }

private:
    std::string item_;
};

std::mutex storeMu;
std::shared_ptr<KeyStore> currentStore;
// One creator of the key at a time inside this process.
std::mutex createMu;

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

Expect<std::string> loadKey(KeyStore& ks) {
    auto k = ks.load();
    if (!k) return k;
    if (!k->empty() && k->size() != keyLen) {
        OPENSSL_cleanse(k->data(), k->size());
        return fail(storeError("the stored sealing key has the wrong size"));
    }
    return k;
}

Expect<std::string> keyForSealing(KeyStore& ks) {
    std::lock_guard lk(createMu);
    auto k = loadKey(ks);
    if (!k || !k->empty()) return k;
    keyBuf fresh{std::string(keyLen, '\0')};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.k.data()), keyLen) != 1)
        return fail("platform: no random bytes for the sealing key");
    QV_TRY_STATUS(ks.save(fresh.k));
    // Read it back: another process may have stored its key at the same moment.
    k = loadKey(ks);
    if (k && k->empty()) return fail(storeError("the new sealing key was not kept"));
    return k;
}

struct cipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~cipherCtx() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::shared_ptr<KeyStore> secretServiceKeyStore(std::string item) {
    return std::make_shared<secretServiceStore>(std::move(item));
}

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

Expect<std::string> protect(std::string_view data, std::string_view entropy) {
    QV_TRY(auto k, keyForSealing(*activeStore()));
    keyBuf key{std::move(k)};

    std::string out(1 + nonceLen + data.size() + tagLen, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = formatByte;
    if (RAND_bytes(o + 1, nonceLen) != 1) return fail("platform: no random bytes for sealing");

    cipherCtx c;
    int n = 0, m = 0;
    if (!c.p || EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, bytes(key.k), o + 1) != 1 ||
        EVP_EncryptUpdate(c.p, nullptr, &n, bytes(entropy), static_cast<int>(entropy.size())) != 1 ||
        EVP_EncryptUpdate(c.p, o + 1 + nonceLen, &n, bytes(data), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(c.p, o + 1 + nonceLen + n, &m) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, tagLen, o + 1 + nonceLen + data.size()) != 1)
        return fail("platform: sealing failed");
    return out;
}

Expect<std::string> unprotect(std::string_view blob, std::string_view entropy) {
    if (blob.size() < 1 + nonceLen + tagLen || static_cast<unsigned char>(blob[0]) != formatByte)
        return fail(ErrSealBroken);
    QV_TRY(auto k, loadKey(*activeStore()));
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
    bool ok = c.p && EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, bytes(key.k), b + 1) == 1 &&
              EVP_DecryptUpdate(c.p, nullptr, &n, bytes(entropy), static_cast<int>(entropy.size())) == 1 &&
              EVP_DecryptUpdate(c.p, o, &n, b + 1 + nonceLen, static_cast<int>(len)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, tagLen, tag) == 1 &&
              EVP_DecryptFinal_ex(c.p, o + n, &m) == 1;
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        return fail(ErrSealBroken);
    }
    return out;
}

}  // namespace platform
