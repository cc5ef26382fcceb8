// The world servers' HTTP answers (and the login server's world list and
// persona calls) read by the calls that lead into a world. The first byte
// picks the call; the rest is up to 8 answers separated by 0x1E, each a byte
// for status and headers and then the body (see fuzz_util.hpp). The waiting
// line runs on a clock that its waits move on, so it ends within its patience.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/clock.hpp"
#include "core/game/entity.hpp"
#include "core/game/http.hpp"
#include "core/game/ticket.hpp"
#include "core/game/worlds.hpp"
#include "fuzz_util.hpp"

namespace {

platform::Clock::time_point fakeNow{};

void texts(const platform::Status& st) {
    if (!st) (void)st.error().text();
}

template <class T>
void texts(const platform::Expect<T>& r) {
    if (!r) (void)r.error().text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto t = std::make_shared<fuzz::Transport>();
    for (auto p : fuzz::parts(data + 1, size - 1, 8)) t->answers.push_back(fuzz::answerOf(p));
    platform::http::setTransport(t);
    platform::clock.steady = [] { return fakeNow; };
    game::lineSleep = [](const platform::Context&, platform::Duration d) {
        fakeNow += d;
        return true;
    };

    const auto ctx = platform::Context::background();
    const std::string login = "https://login.example", token = "token";
    game::World w;
    w.URL = "https://world.example/";
    switch (data[0] % 10) {
        case 0: {
            auto r = game::Worlds(ctx, login, token);
            texts(r);
            if (r)
                for (const auto& one : *r) texts(game::CheckSecureURL(one.URL));
            break;
        }
        case 1: {
            auto r = game::WhoAmI(ctx, w, token);
            texts(r);
            if (r) texts(game::ParsePlayer(r->Player));
            break;
        }
        case 2: texts(game::Join(ctx, w, token, 1, 2)); break;
        case 3: texts(game::JoinZones(ctx, w, token)); break;
        case 4: texts(game::PlayerHandle(ctx, w, token, 42)); break;
        case 5: texts(game::GetPersona(ctx, login, token)); break;
        case 6: texts(game::CreatePersona(ctx, login, token, "name")); break;
        case 7: texts(game::PersonaSession(ctx, login, token)); break;
        case 8: {
            int calls = 0;
            texts(game::WaitTicket(ctx, "https://world.example", token, [&](int, int) { ++calls; }));
            break;
        }
        default: texts(game::GetBytes(ctx, "https://world.example/picture.png", token, 1 << 12)); break;
    }
    platform::http::setTransport(nullptr);
    return 0;
}
