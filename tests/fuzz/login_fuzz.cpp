// The login server's answers: the client's retry loop and its envelope
// reader (waiting line, proof of work, rate limit, busy server, refusals)
// and the records each account call decodes. The first byte picks the call;
// the rest is up to 8 answers separated by 0x1E, each a byte for status and
// headers and then the body (see fuzz_util.hpp). Waits move a fake clock, so
// a call ends within its patience at once.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/clock.hpp"
#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/credentials.hpp"
#include "fuzz_util.hpp"

namespace {

platform::Clock::time_point fakeNow{};

template <class T>
void texts(const T& r) {
    if (!r) {
        (void)r.error().text();
        if (auto api = r.error().template as<auth::APIError>()) (void)api->Field;
        (void)auth::IsAccessRequired(r.error());
    }
}

// Proofs of work cost 2^bits hashes: answers asking for more than a few
// thousand are left out (the solver's own limit is tested elsewhere).
bool cheapProofs(const std::vector<fuzz::Answer>& answers) {
    for (const auto& a : answers) {
        auto j = platform::parseJSON(a.body);
        if (!j) continue;
        if (const auto* d = platform::findKey(*j, "difficulty"); d && d->is_number() && d->get<double>() > 12)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto t = std::make_shared<fuzz::Transport>();
    for (auto p : fuzz::parts(data + 1, size - 1, 8)) t->answers.push_back(fuzz::answerOf(p));
    if (!cheapProofs(t->answers)) return -1;
    platform::clock.steady = [] { return fakeNow; };
    auth::clientSleep = [](const platform::Context&, platform::Duration d) {
        fakeNow += d;
        return true;
    };
    auth::clientRand = [](std::int64_t) { return std::int64_t(0); };

    auth::Client c;
    c.BaseURL = "https://login.example/";
    c.HTTP = t;
    c.Version = 14;
    const auto ctx = platform::Context::background();
    const std::string token = "token";
    switch (data[0] % 11) {
        case 0: {
            auto a = auth::Me(c, ctx, token);
            texts(a);
            break;
        }
        case 1: texts(auth::AccessRequired(c, ctx)); break;
        case 2: texts(auth::RequestAccess(c, ctx, "password")); break;
        case 3: texts(auth::ResendConfirmation(c, ctx, "a@example.com")); break;
        case 4: texts(auth::FinishTwoFactor(c, ctx, token, "123456")); break;
        case 5: texts(auth::ResendVerification(c, ctx, token)); break;
        case 6: {
            auto r = auth::AdminCall(c, ctx, token, "GET", "/api/admin/x", std::nullopt);
            texts(r);
            if (r) (void)r->dump(-1, ' ', false, platform::json::error_handler_t::replace);
            break;
        }
        case 7: {
            auto info = auth::Prelogin(c, ctx, "name");
            texts(info);
            if (info) texts(auth::B64Decode(info->Salt));
            break;
        }
        case 8: {
            auth::Session s;
            texts(c.Do(ctx, "POST", "/api/login", platform::json{{"login", "name"}}, "", s));
            break;
        }
        case 9: texts(c.Do(ctx, "POST", "/api/logout", std::nullopt, token)); break;
        default: {
            auth::TwoFactorSetup s;
            texts(c.Do(ctx, "POST", "/api/2fa/setup", std::nullopt, token, s));
            break;
        }
    }
    return 0;
}
