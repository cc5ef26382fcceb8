/*
 * Parses JSON text strictly in syntax but tolerantly in its characters. Both parsers first run
 * mendJSON, which refuses deep nesting and replaces broken UTF-8 and lone surrogates, and then
 * hand the mended text to the library. parseJSON builds the whole document, while parseJSONEach
 * uses eachBuilder to pass the elements of one top-level array to a callback, so that they never
 * pile up in memory. The mended text may live in a local buffer, which has to last until parsing
 * ends.
 */
#include "platform/jsonrec.hpp"

#include "platform/utf8.hpp"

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

// An exact match wins over one that differs in case. The pointer leads into j; a member that holds
// null still gives a pointer, and nullptr means absent or not an object.
const json* findKey(const json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    if (auto it = j.find(key); it != j.end()) return &*it;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (equalFoldASCII(it.key(), key)) return &it.value();
    return nullptr;
}

const Error ErrJSONTooDeep = Error::make("JSON nested too deeply");

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at s[i], or -1.
int escapedUnit(std::string_view s, std::size_t i) {
    // The length test also covers an i past the end, which lets mendJSON look for a second escape
    // without a check of its own.
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
    int v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int d = hexDigit(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool highSurrogate(int u) { return u >= 0xd800 && u <= 0xdbff; }
bool lowSurrogate(int u) { return u >= 0xdc00 && u <= 0xdfff; }

}  // namespace

// Goes over the text once, tracking strings so that brackets inside them do not count as nesting.
// The result is a view of text when nothing needed mending and of buf otherwise, so both must
// outlive it.
Expect<std::string_view> mendJSON(std::string_view text, std::string& buf) {
    std::size_t kept = 0;  // text before this is in buf once mending started
    bool mending = false;
    auto replace = [&](std::size_t at, std::size_t n, std::string_view with) {
        if (!mending) {
            buf.clear();
            buf.reserve(text.size() + 16);
            mending = true;
        }
        // Copies the untouched stretch since the last repair, then the substitute. For "a", a
        // broken byte and "b", buf gets "a" and U+FFFD, kept becomes 2, and the "b" is added at
        // the end.
        buf.append(text.substr(kept, at - kept));
        buf.append(with);
        kept = at + n;
    };
    int depth = 0;
    bool inString = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t at = i;
            char32_t r = utf8::next(text, i);
            // A U+FFFD that really stands in the text is three bytes long; one that took a single
            // byte marks a broken sequence.
            if (r == 0xfffd && i == at + 1) replace(at, 1, "\xEF\xBF\xBD");
            continue;
        }
        if (inString) {
            if (c == '"') {
                inString = false;
            } else if (c == '\\') {
                int u = escapedUnit(text, i);
                if (u < 0) {
                    // Stepping over both characters keeps an escaped quote from ending the string.
                    i += 2;  // another escape; a broken one is the parser's to refuse
                    continue;
                }
                if (highSurrogate(u) && lowSurrogate(escapedUnit(text, i + 6))) {
                    i += 12;
                    continue;
                }
                if (highSurrogate(u) || lowSurrogate(u)) replace(i, 6, "\\uFFFD");
                i += 6;
                continue;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJSONDepth) return fail(ErrJSONTooDeep);
        } else if (c == ']' || c == '}') {
            --depth;
        }
        ++i;
    }
    if (!mending) return text;
    buf.append(text.substr(kept));
    return std::string_view(buf);
}

Expect<json> parseJSON(std::string_view text) {
    std::string buf;
    QV_TRY(std::string_view mended, mendJSON(text, buf));
    json j = json::parse(mended.begin(), mended.end(), nullptr, false);
    if (j.is_discarded()) return fail("invalid JSON");
    return j;
}

namespace {

// Builds the document as the parser reads it, except the elements of one
// array at the top level, which are handed on one by one.
class eachBuilder final : public nlohmann::json_sax<json> {
public:
    // Keeps a view of the key and a reference to the callback, so both must last through the
    // parse.
    eachBuilder(std::string_view key, const std::function<Status(json&)>& each) : key_(key), each_(each) {}

    json root;
    // Converts to true as long as nothing has failed.
    Status failed;

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool v) override { return put(json(v)); }
    bool number_integer(number_integer_t v) override { return put(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
    bool string(string_t& v) override { return put(json(std::move(v))); }
    bool binary(binary_t& v) override { return put(json(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // Makes the member at once and remembers its place for the value that follows; a repeated key
    // overwrites the earlier value. A stack of one means that only the root object is open, so
    // equal keys deeper down are not streamed.
    bool key(string_t& k) override {
        json& obj = *stack_.back();
        slot_ = &obj[k];
        // The array that is streamed, when it is the value of this key.
        keyIsStream_ = stack_.size() == 1 && equalFold(k, key_);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Keeps an earlier failure.
        if (failed) failed = fail("invalid JSON");
        return false;
    }

private:
    static bool equalFold(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            unsigned char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
            if (x != y) return false;
        }
        return true;
    }

    // Where the next value goes; streamed elements go to elem_.
    json* place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json* parent = stack_.back();
        // Streamed elements never enter their array, so it stays in the document as an empty list.
        if (parent == stream_) {
            elem_ = std::move(v);
            return &elem_;
        }
        if (parent->is_array()) {
            // A pointer to the new element stays good while it is open, because the parent gets no
            // further element until it closes.
            parent->push_back(std::move(v));
            return &parent->back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    // The callback may move the element away, as it is reset afterwards. A refusal returns false,
    // which stops the parser.
    bool hand() {
        failed = each_(elem_);
        elem_ = nullptr;
        return bool(failed);
    }
    bool put(json&& v) {
        bool streamed = !stack_.empty() && stack_.back() == stream_;
        place(std::move(v));
        keyIsStream_ = false;
        return streamed ? hand() : true;
    }
    // Clearing the flag here keeps a nested array from being taken for the stream: in
    // {"items":[[1],2]} with key "items", [1] is an element and is handed on when it closes.
    bool open(json&& v) {
        bool isStream = keyIsStream_ && v.is_array();
        keyIsStream_ = false;
        json* at = place(std::move(v));
        stack_.push_back(at);
        if (isStream) stream_ = at;
        return true;
    }
    bool close() {
        json* done = stack_.back();
        stack_.pop_back();
        if (done == stream_) {
            stream_ = nullptr;
            return true;
        }
        // A list or object that is an element of the stream is complete only now, whereas put
        // hands on plain values at once.
        if (!stack_.empty() && stack_.back() == stream_) return hand();
        return true;
    }

    std::string_view key_;
    const std::function<Status(json&)>& each_;
    std::vector<json*> stack_;
    json* slot_ = nullptr;
    json* stream_ = nullptr;
    json elem_;
    bool keyIsStream_ = false;
};

}  // namespace

// Given {"items":[1,{"a":2}],"n":3} and "items", each gets 1 and then {"a":2}, and the result is
// {"items":[],"n":3}. Elements are handed on before the rest is parsed, so an error may come after
// some were already processed; the nesting check alone covers the whole text beforehand.
Expect<json> parseJSONEach(std::string_view text, std::string_view key, const std::function<Status(json&)>& each) {
    std::string buf;
    QV_TRY(std::string_view mended, mendJSON(text, buf));
    eachBuilder b(key, each);
    bool ok = json::sax_parse(mended.begin(), mended.end(), &b, nlohmann::json::input_format_t::json, true);
    // Checked before ok so that the callback's own error is returned and not the general one.
    if (!b.failed) return fail(b.failed.error());
    if (!ok) return fail("invalid JSON");
    return std::move(b.root);
}

// For a text where "a number" is wanted, this says "cannot read string as a number".
Error jsonTypeError(std::string_view want, const json& got) {
    return Error::make("cannot read " + std::string(got.type_name()) + " as " + std::string(want));
}

}  // namespace platform
