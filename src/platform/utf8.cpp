/*
 * Walks, builds and compares UTF-8 text by code point, leaving case, category and normalisation
 * tables to utf8proc. Decoding, counting, slicing, validation and caseless comparison step through
 * next, so they agree on where a rune ends and treat a malformed byte as one U+FFFD. append is the
 * opposite direction, and encode repeats it. Trimming and the mapping functions hand raw bytes to
 * utf8proc instead, which reports malformed input rather than replacing it.
 */
#include "platform/utf8.hpp"

namespace platform::utf8 {

// i must be below s.size(), since the first byte is read unchecked. Each path advances i by at
// least one, which is what ends the loops built on it.
char32_t next(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n = 0;
    char32_t r = 0, min = 0;
    // The lead byte gives the number of continuation bytes n and the top bits of r; min is the
    // smallest value that needs this length. E2 82 AC starts with r = 2 and n = 2, then becomes
    // 0x82 and finally 0x20AC.
    if ((c & 0xe0) == 0xc0) n = 1, r = c & 0x1f, min = 0x80;
    else if ((c & 0xf0) == 0xe0) n = 2, r = c & 0x0f, min = 0x800;
    else if ((c & 0xf8) == 0xf0) n = 3, r = c & 0x07, min = 0x10000;
    else {
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size() || (b(i + k) & 0xc0) != 0x80) {
            // Only the lead byte is consumed, so decoding resumes at the byte that broke the
            // sequence: E2 41 gives U+FFFD, then "A".
            ++i;
            return 0xfffd;
        }
        r = (r << 6) | (b(i + k) & 0x3f);
    }
    // Refuses overlong forms, surrogates and values past Unicode's end. C0 80 decodes to 0, below
    // min 0x80, and so yields two U+FFFD, one for each byte.
    if (r < min || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) {
        ++i;
        return 0xfffd;
    }
    i += n + 1;
    return r;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    // A rune takes at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(next(s, i));
    return out;
}

void append(std::string& out, char32_t r) {
    // Values with no UTF-8 form become U+FFFD, so what is appended is well formed whatever r
    // holds.
    if (r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) r = 0xfffd;
    if (r < 0x80) {
        out.push_back(char(r));
    } else if (r < 0x800) {
        out.push_back(char(0xc0 | (r >> 6)));
        out.push_back(char(0x80 | (r & 0x3f)));
    } else if (r < 0x10000) {
        out.push_back(char(0xe0 | (r >> 12)));
        out.push_back(char(0x80 | ((r >> 6) & 0x3f)));
        out.push_back(char(0x80 | (r & 0x3f)));
    } else {
        // Six bits go into each continuation byte and the rest into the lead: U+1F600 becomes F0
        // 9F 98 80.
        out.push_back(char(0xf0 | (r >> 18)));
        out.push_back(char(0x80 | ((r >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((r >> 6) & 0x3f)));
        out.push_back(char(0x80 | (r & 0x3f)));
    }
}

std::string encode(std::u32string_view runes) {
    std::string out;
    out.reserve(runes.size());
    for (char32_t r : runes) append(out, r);
    return out;
}

std::size_t count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

std::size_t offset(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) next(s, i);
    return i;
}

std::string slice(std::string_view s, std::size_t from, std::size_t to) {
    if (to <= from) return {};
    std::size_t a = offset(s, from);
    std::size_t b = a;
    // Goes on from a instead of counting from the start again; a range past the end is cut short
    // or empty.
    for (std::size_t k = from; k < to && b < s.size(); ++k) next(s, b);
    return std::string(s.substr(a, b - a));
}

bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t r = next(s, i);
        // A U+FFFD really written in the text is three bytes wide, while the one standing for a
        // bad byte advances i by one; the width tells them apart.
        if (r == 0xfffd && !(i - at == 3 && s.substr(at, 3) == "\xef\xbf\xbd")) return false;
    }
    return true;
}

}  // namespace platform::utf8

#include <utf8proc.h>

#include <cstdlib>

namespace platform::utf8 {

static Expect<std::string> mapWith(std::string_view s, int options) {
    utf8proc_uint8_t* out = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), utf8proc_ssize_t(s.size()), &out,
                          utf8proc_option_t(options));
    if (n < 0) return fail(std::string("text: ") + utf8proc_errmsg(n));
    std::string r(reinterpret_cast<char*>(out), std::size_t(n));
    // utf8proc_map allocates the result with malloc and leaves it to the caller to free.
    std::free(out);
    return r;
}

std::string fold(std::string_view s) {
    auto r = mapWith(s, UTF8PROC_STABLE | UTF8PROC_CASEFOLD);
    // Text that utf8proc refuses comes back unchanged, so folding has no failure to report.
    return r ? *r : std::string(s);
}

Expect<std::string> nfkc(std::string_view s) { return mapWith(s, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT); }

}  // namespace platform::utf8

namespace platform::utf8 {

std::string trimSpace(std::string_view s) {
    auto spaceAt = [&](std::size_t i, bool back) -> std::size_t {
        // The width of a white-space rune starting (or, from the back, ending) at i; 0 when none.
        auto isSpace = [](utf8proc_int32_t cp) {
            // Tab to carriage return and U+0085 are control characters by category, so the
            // separator categories below would miss them.
            if (cp == ' ' || (cp >= 0x09 && cp <= 0x0d) || cp == 0x85 || cp == 0xa0) return true;
            auto cat = utf8proc_category(cp);
            return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
        };
        std::size_t start = i;
        if (back) {
            std::size_t k = 0;  // step back over continuation bytes
            while (start > 0 && k < 3 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80) --start, ++k;
        }
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + start),
                                  static_cast<utf8proc_ssize_t>(s.size() - start), &cp);
        if (n <= 0 || !isSpace(cp)) return 0;
        // The rune found by stepping back must end exactly at i. With a space followed by a stray
        // 0x80, the space is one byte wide and ends too early, so the stray byte stays.
        if (back && start + static_cast<std::size_t>(n) != i + 1) return 0;
        return static_cast<std::size_t>(n);
    };
    while (!s.empty()) {
        std::size_t n = spaceAt(0, false);
        if (n == 0) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        std::size_t n = spaceAt(s.size() - 1, true);
        if (n == 0) break;
        s.remove_suffix(n);
    }
    return std::string(s);
}

bool equalFold(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t ai = i, bj = j;
        char32_t x = next(a, i), y = next(b, j);
        if (x == 0xfffd || y == 0xfffd) {
            // Stray bytes match only the same stray bytes.
            if (a.substr(ai, i - ai) != b.substr(bj, j - bj)) return false;
            continue;
        }
        if (!equalFoldRune(x, y)) return false;
    }
    // Both must be used up, or a prefix would equal the longer text.
    return i == a.size() && j == b.size();
}

bool equalFoldRune(char32_t a, char32_t b) {
    auto x = utf8proc_int32_t(a), y = utf8proc_int32_t(b);
    // Neither direction is enough alone: final and ordinary small sigma differ in lower case but
    // share a capital.
    return x == y || utf8proc_tolower(x) == utf8proc_tolower(y) || utf8proc_toupper(x) == utf8proc_toupper(y);
}

bool letterOrNumber(char32_t r) {
    switch (utf8proc_category(utf8proc_int32_t(r))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

}  // namespace platform::utf8

namespace platform::utf8 {

std::string quote(std::string_view s) {
    std::string out = "\"";
    // Unsigned, so bytes of multi-byte runes compare above 0x20 and pass through unescaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace platform::utf8
