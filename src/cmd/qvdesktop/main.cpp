// qvdesktop: the Quorvane desktop client.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "desk/game.hpp"
#include "desk/tour/tour.hpp"
#include "platform/context.hpp"
#include "platform/utf8.hpp"

namespace {

const char* usage =
    "Usage of qvdesktop:\n"
    "  -server string\n"
    "    \taddress of the login server (default \"" QV_LOGIN_SERVER "\")\n"
    "  -shots string\n"
    "    \trun the scripted tour (testing only) and save a picture of each screen in this folder\n"
    "  -no-update\n"
    "    \tdo not look for a newer version of the game when it starts\n";

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int envWhole(const char* name) {
    std::string v = envText(name);
    if (v.empty() || v.size() > 9) return 0;
    std::size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    if (i == v.size()) return 0;
    for (std::size_t k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9') return 0;
    return std::stoi(v);
}

enum class parse { ok, help, bad };

struct parsed {
    parse kind = parse::ok;
    std::string why;  // for bad: what is wrong, for the line before the usage
};

parsed bad(std::string why) { return {parse::bad, std::move(why)}; }

parsed parseArgs(int argc, char** argv, desk::Config& cfg) {
    bool options = true;  // until "--"
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        // The program takes no arguments, after "--" neither.
        if (a.empty()) return bad("unexpected empty argument");
        if (!options || a.size() < 2 || a[0] != '-') return bad("unexpected argument " + std::string(a));
        // The option as typed, its value left off, names it in what is said.
        const std::string_view typed = a.substr(0, a.find('='));
        a.remove_prefix(a.starts_with("--") ? 2 : 1);
        std::string_view name = a, value;
        bool hasValue = false;
        if (auto eq = a.find('='); eq != std::string_view::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        if (name == "h" || name == "help") return {parse::help, ""};
        if (name == "no-update") {
            if (hasValue) {
                if (value == "true" || value == "1") cfg.NoUpdate = true;
                else if (value == "false" || value == "0") cfg.NoUpdate = false;
                else return bad("option " + std::string(typed) + " takes true or false, not " + std::string(value));
            } else {
                cfg.NoUpdate = true;
            }
            continue;
        }
        if (name == "server" || name == "shots") {
            if (!hasValue) {
                if (i + 1 >= argc) return bad("option " + std::string(typed) + " needs a value");
                value = argv[++i];
            }
            // An empty value would only be refused later (a box left empty, a folder
            // that cannot be made); one of blanks alone (any white space) is as empty.
            if (platform::utf8::trimSpace(value).empty()) return bad("option " + std::string(typed) + " needs a value");
            if (name == "shots") {
                cfg.ShotDir = std::string(value);
                continue;
            }
            // The address is kept in the saved sign-in and shown on screen: it must be text.
            if (!platform::utf8::valid(value)) return bad("the -server address is not valid UTF-8 text");
            // An address the game would never send a sign-in to is refused now, not at every sign-in;
            // the blanks around it are no part of it.
            cfg.Server = platform::utf8::trimSpace(value);
            if (auto st = desk::checkLoginAddress(cfg.Server); !st)
                return bad("option " + std::string(typed) + ": " + st.error().text());
            continue;
        }
        return bad("unknown option " + std::string(typed));
    }
    return {};
}

}  // namespace

#include "core/update/install.hpp"

int main(int argc, char** argv) {
    desk::Config cfg;
    cfg.Server = QV_LOGIN_SERVER;
    switch (auto p = parseArgs(argc, argv, cfg); p.kind) {
        case parse::help: std::fputs(usage, stderr); return 0;
        case parse::bad:
            std::fprintf(stderr, "qvdesktop: %s\n", p.why.c_str());
            std::fputs(usage, stderr);
            return 2;
        case parse::ok: break;
    }
    if (!cfg.ShotDir.empty()) {
        cfg.Auto.Race = envWhole("QV_RACE");
        cfg.Auto.Login = envText("QV_LOGIN");
        cfg.Auto.Password = envText("QV_PASSWORD");
        cfg.Auto.Email = envText("QV_EMAIL");
        cfg.Auto.Register = envSet("QV_REGISTER");
        cfg.Auto.AllowUnverified = envSet("QV_ALLOW_UNVERIFIED");
        cfg.Auto.AccountTour = envSet("QV_ACCOUNT_TOUR");
        cfg.Auto.AuthKey = envText("QV_AUTH_KEY");
    }
    // A restart after an update starts the new program with the same arguments.
    update::SetArguments(std::vector<std::string>(argv + 1, argv + argc));
    auto r = desk::Run(cfg, [](const desk::Config& c) { return desk::newAutoRun(c.ShotDir, c.Auto); });
    int code = r ? *r : 1;
    if (!r) std::fprintf(stderr, "qvdesktop: %s\n", r.error().text().c_str());
    // A task that ignores its cancellation must not run on while the exit
    // handlers tear down the libraries it uses: leave without them.
    if (!platform::drainTasks(std::chrono::seconds(1))) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
