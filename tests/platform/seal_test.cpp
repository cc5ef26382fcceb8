#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/hooks.hpp"
#include "common/key_store.hpp"
#include "common/until.hpp"
#include "platform/seal.hpp"

using namespace platform;

namespace {

class Seal : public ::testing::Test {
protected:
    void SetUp() override { hooks.replace(keyStore, setKeyStore, store); }

    std::shared_ptr<qvtest::MemKeyStore> store = std::make_shared<qvtest::MemKeyStore>();
    qvtest::ScopedHooks hooks;
};

const std::string entropy = "entropy-for-the-tests-30-bytes";

}  // namespace

TEST_F(Seal, RoundTripCreatesTheKeyOnceAndHidesThePlainText) {
    const std::string secret = R"({"token":"bearer-abc"})";
    auto a = protect(secret, entropy);
    ASSERT_TRUE(a) << a.error().text();
    EXPECT_EQ(store->key.size(), 32u);
    EXPECT_EQ(a->find("bearer-abc"), std::string::npos);

    auto b = protect(secret, entropy);
    ASSERT_TRUE(b);
    EXPECT_EQ(store->saves, 1);  // the key is made on first use only
    EXPECT_NE(*a, *b);           // a fresh nonce every time

    for (const auto& blob : {*a, *b}) {
        auto back = unprotect(blob, entropy);
        ASSERT_TRUE(back) << back.error().text();
        EXPECT_EQ(*back, secret);
    }
}

TEST_F(Seal, BlobDoesNotOpenWithAnotherKeyEntropyOrAnyChange) {
    auto blob = protect("the pass", entropy);
    ASSERT_TRUE(blob);

    EXPECT_TRUE(unprotect(*blob, "another-entropy-value-30-bytes").error().is(ErrSealBroken));

    std::string flipped = *blob;
    flipped[flipped.size() / 2] ^= 1;
    EXPECT_TRUE(unprotect(flipped, entropy).error().is(ErrSealBroken));
    EXPECT_TRUE(unprotect(blob->substr(0, blob->size() - 1), entropy).error().is(ErrSealBroken));
    EXPECT_TRUE(unprotect("", entropy).error().is(ErrSealBroken));

    // The same file on another account or machine meets another key.
    auto other = std::make_shared<qvtest::MemKeyStore>();
    other->key = std::string(32, 'k');
    setKeyStore(other);
    EXPECT_TRUE(unprotect(*blob, entropy).error().is(ErrSealBroken));
}

TEST_F(Seal, WithoutAKeyStoreNothingIsSealedAndNoKeyIsMadeForOpening) {
    store->down = true;
    auto r = protect("token", entropy);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(ErrKeyStore));
    EXPECT_FALSE(unprotect(std::string(40, '\1'), entropy));

    // Opening never creates a key: there is nothing it could open.
    store->down = false;
    EXPECT_TRUE(unprotect(std::string(40, '\1'), entropy).error().is(ErrSealBroken));
    EXPECT_EQ(store->saves, 0);
}

TEST_F(Seal, ADamagedStoredKeyIsRefusedNotReplaced) {
    store->key = "short";
    EXPECT_TRUE(protect("x", entropy).error().is(ErrKeyStore));
    EXPECT_EQ(store->key, "short");
}

// A key store that never answers until the test lets it go; it ignores its context.
struct silentStore : KeyStore {
    std::mutex mu;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> calls{0};
    std::atomic<int> toldToStop{0}, answered{0};
    void hang(const Context& ctx) {
        ++calls;
        std::unique_lock l(mu);
        cv.wait(l, [&] { return released; });
        if (ctx.done()) ++toldToStop;
        ++answered;
    }
    void release() {
        {
            std::lock_guard l(mu);
            released = true;
        }
        cv.notify_all();
    }
    Expect<std::string> load(const Context& ctx) override {
        hang(ctx);
        return std::string(32, 'k');
    }
    Status save(const Context& ctx, const std::string&) override {
        hang(ctx);
        return {};
    }
};

TEST_F(Seal, AKeyStoreThatNeverAnswersFailsWithinTheWait) {
    auto silent = std::make_shared<silentStore>();
    setKeyStore(silent);
    const auto wasWait = keyStoreWait();
    setKeyStoreWait(std::chrono::milliseconds(150));
    for (int sealing = 0; sealing < 2; ++sealing) {
        auto r = sealing ? protect("x", entropy) : unprotect(std::string(40, '\1'), entropy);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is(ErrKeyStore)) << r.error().text();
        EXPECT_NE(r.error().text().find("did not answer in time"), std::string::npos);
    }
    EXPECT_EQ(silent->calls, 2);
    // The stuck calls were told to stop; what they bring back later is dropped.
    silent->release();
    EXPECT_TRUE(qvtest::until([&] { return silent->answered == 2; }));
    EXPECT_EQ(silent->toldToStop, 2);
    setKeyStoreWait(wasWait);

    // A store that answers in time is used as before.
    setKeyStore(store);
    auto blob = protect("x", entropy);
    ASSERT_TRUE(blob);
    EXPECT_EQ(*unprotect(*blob, entropy), "x");
}

// The real Secret Service. It runs for real under a session bus with an unlocked
// keyring, for example:
//   XDG_DATA_HOME=$(mktemp -d) dbus-run-session -- sh -c
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
//      build/tests/platform_tests --gtest_filter=SecretService.*'
TEST(SecretService, KeyIsCreatedKeptAndUsedForSealing) {
    const std::string item = "test-" + std::to_string(getpid());
    const auto ctx = Context::background().withTimeout(std::chrono::seconds(20));
    auto real = secretServiceKeyStore(item);
    auto probe = real->load(ctx);
    if (!probe) GTEST_SKIP() << "no Secret Service answers here: " << probe.error().text();
    ASSERT_TRUE(probe->empty());

    qvtest::ScopedHooks hooks;
    hooks.replace(keyStore, setKeyStore, real);
    auto blob = protect("sealed for real", entropy);
    if (!blob && blob.error().is(ErrKeyStore)) {
        // A service answers but has no unlocked keyring to keep the key in.
        GTEST_SKIP() << "the Secret Service cannot keep a key here: " << blob.error().text();
    }
    auto back = blob ? unprotect(*blob, entropy) : Expect<std::string>(fail(blob.error()));
    auto key = real->load(ctx);
    auto fresh = secretServiceKeyStore(item)->load(ctx);
    hooks.restore();
    ASSERT_TRUE(forgetSecretServiceKey(item));

    ASSERT_TRUE(blob) << blob.error().text();
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, "sealed for real");
    ASSERT_TRUE(key && fresh);
    EXPECT_EQ(key->size(), 32u);
    EXPECT_EQ(*key, *fresh);
    EXPECT_TRUE(secretServiceKeyStore(item)->load(ctx)->empty());
}
