#include "platform/envelope.hpp"

#include "platform/jsonrec.hpp"

namespace platform {

Envelope readEnvelope(std::string_view body) {
    Envelope env;
    auto j = parseJSON(body);
    if (!j || !j->is_object()) return env;
    // readJSON leaves the field as it was when the value has the wrong type.
    auto one = [&](const char* key, auto& out) {
        if (const json* v = findKey(*j, key); v && !v->is_null()) (void)readJSON(*v, out);
    };
    one("error", env.error);
    one("message", env.message);
    one("field", env.field);
    one("ticket", env.ticket);
    one("position", env.position);
    one("eta_seconds", env.eta);
    one("retry_after", env.retryAfter);
    one("challenge", env.challenge);
    one("difficulty", env.difficulty);
    return env;
}

}  // namespace platform
