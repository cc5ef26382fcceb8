#include "platform/jsonrec.hpp"

namespace platform {

static bool equalFoldASCII(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

const json* findKey(const json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    if (auto it = j.find(key); it != j.end()) return &*it;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (equalFoldASCII(it.key(), key)) return &it.value();
    return nullptr;
}

Expect<json> parseJSON(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return fail("invalid JSON");
    return j;
}

Error jsonTypeError(std::string_view want, const json& got) {
    return Error::make("cannot read " + std::string(got.type_name()) + " as " + std::string(want));
}

}  // namespace platform
