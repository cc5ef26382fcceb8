// The envelope of a server's answer: the keys that steer retries, waiting
// lines and proofs of work, and that fill a refusal. Read leniently, since
// servers put them on any answer, good or bad: a body that is no JSON object
// gives an empty envelope, and a key of the wrong type stays empty while the
// others still count.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Envelope {
    std::string error, message, field;  // a refusal: its code, its words, the form field it concerns
    std::string ticket;                 // a place in a waiting line, or the ticket at its end
    std::int64_t position = 0, eta = 0;  // the place in the line and the seconds it may take ("eta_seconds")
    std::int64_t retryAfter = 0;        // seconds to wait before the next try ("retry_after")
    std::string challenge;              // a proof of work asked for, and its difficulty
    std::int64_t difficulty = 0;
};

Envelope readEnvelope(std::string_view body);

}  // namespace platform
