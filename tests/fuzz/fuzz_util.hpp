// Small pieces the fuzz targets share: cutting one input into parts and a
// transport that answers from the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <errno.h>  // program_invocation_short_name
#include <sys/stat.h>
#include <unistd.h>

#include "platform/http.hpp"

namespace fuzz {

// Parts of an input are separated by the record separator byte (0x1E), which
// JSON text never holds unescaped; at most max parts, the last takes the rest.
inline std::vector<std::string_view> parts(const std::uint8_t* data, std::size_t size, std::size_t max) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < max) {
        auto at = in.find('\x1e');
        if (at == std::string_view::npos) break;
        out.push_back(in.substr(0, at));
        in.remove_prefix(at + 1);
    }
    out.push_back(in);
    return out;
}

// One HTTP answer written as a part: a first byte choosing the status and
// the headers, then the body.
struct Answer {
    int status = 200;
    std::string body;
    platform::http::Headers headers;
};

inline Answer answerOf(std::string_view part) {
    static constexpr int statuses[] = {200, 200, 200, 201, 202, 204, 400, 401, 403, 404, 409, 426, 429, 500, 503, 302};
    Answer a;
    if (part.empty()) return a;
    auto c = static_cast<unsigned char>(part[0]);
    a.status = statuses[c & 15];
    if (c & 16) a.headers.set("Retry-After", std::to_string((c >> 5) & 7));
    if (c & 32) a.headers.set("X-QV-Ticket", "header-ticket");
    if ((c & 0xC0) == 0xC0) a.headers.set("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT");
    a.body = std::string(part.substr(1));
    return a;
}

// Answers each request with the next answer; the last one repeats.
class Transport final : public platform::http::Transport {
public:
    std::vector<Answer> answers;
    std::size_t calls = 0;

    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request& req) override {
        std::lock_guard l(mu_);
        if (answers.empty()) return platform::fail("fuzz: no answer");
        const Answer& a = answers[std::min(calls, answers.size() - 1)];
        ++calls;
        platform::http::Response r;
        r.status = a.status;
        r.headers = a.headers;
        r.body = a.body;
        if (req.maxBody && r.body.size() > req.maxBody) r.body.resize(req.maxBody);
        return r;
    }

private:
    std::mutex mu_;
};

// A fault the target's own checks found: reported and stopped like a crash.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// A folder for the files a target writes on each run, memory backed where there
// is such a folder; emptied when the process starts and removed when it ends.
// Its name is fixed by the program's name: paths the code compares become
// material for mutations, and a random name would make a run with one seed
// differ from the next. One process per target at a time.
inline const std::string& scratchFolder() {
    static const std::string dir = [] {
        std::string tmpl = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qv-fuzz-" +
                           program_invocation_short_name + "-" + std::to_string(::getuid());
        std::error_code gone;
        std::filesystem::remove_all(tmpl, gone);
        if (::mkdir(tmpl.c_str(), 0700) != 0) broken("no temporary folder");
        static std::string removed = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return tmpl;
    }();
    return dir;
}

}  // namespace fuzz
