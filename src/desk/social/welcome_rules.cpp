// The welcome message's rules that need no screen: the seen key, the counter,
// what a picture is by its bytes, its alternative text and id, and reading a
// picture file without trusting what the path names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "platform/encode.hpp"
#include "platform/json.hpp"

#include "core/auth/account.hpp"
#include "core/game/http.hpp"
#include "desk/social/social_state.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/marks/rich_marks.hpp"
#include "desk/ui/formats.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace utf8 = platform::utf8;

// readPictureFile fails with one of these three, and callers tell them apart with is(). For
// dropped files only ErrPicTooLarge is reported and the other two are passed over, while a typed
// path gets its own message for each.
const platform::Error ErrPicMissing = platform::Error::make("welcome: no such picture file");
const platform::Error ErrPicTooLarge = platform::Error::make("welcome: the picture file is too large");
const platform::Error ErrPicUnreadable = platform::Error::make("welcome: the picture file cannot be read");

std::string welcomeKey(std::string_view worldID, std::string_view user) {
    return std::string(worldID) + "|" + lowerName(user);
}

// EVP_Digest sets len to the bytes it wrote: 32 for SHA-256, so the result is 64 hex digits,
// though the buffer has room for the largest digest.
std::string welcomeDigest(std::string_view hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(hash.data(), hash.size(), digest, &len, EVP_sha256(), nullptr);
    return platform::hexEncode(digest, len);
}

// A message that is not set is never due. An empty seenHash makes a set message due as long as its
// Hash is not empty.
bool welcomeDue(const game::Welcome& doc, std::string_view seenHash) {
    // A file written before digests were kept may still hold the world's hash itself.
    return doc.Set && seenHash != welcomeDigest(doc.Hash) && seenHash != doc.Hash;
}

// Lines are newlines plus one: an empty text counts as 1 line, "a\nb" as 2, and a trailing newline
// opens another.
welcomeCount welcomeCounter(std::string_view text) {
    const auto runes = utf8::count(text);
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    char buf[96];
    std::snprintf(buf, sizeof buf, "%zu / %d characters, %zu / %d lines", runes, welcomeMaxRunes, lines,
                  welcomeMaxLines);
    // The flag comes on when the characters reach their limit, but for lines only once they are
    // past it: exactly welcomeMaxLines lines still leave it off.
    return {buf, runes >= std::size_t(welcomeMaxRunes) || lines > std::size_t(welcomeMaxLines)};
}

double editorTextW(double innerW) { return std::floor(innerW * 0.58); }

// The TwoFactor check comes first, so without it not even SuperAdmin passes. A world missing from
// Roles.Worlds, or one with a value other than 2, gives false.
bool worldAdminOf(const auth::Account* a, std::string_view worldID) {
    if (!a || !a->TwoFactor) return false;
    if (a->Roles.SuperAdmin) return true;
    auto it = a->Roles.Worlds.find(std::string(worldID));
    return it != a->Roles.Worlds.end() && it->second == 2;
}

// Goes by the leading bytes alone, whatever the file is called. The result is sent as the upload's
// content type; an empty one makes startUploads refuse the picture.
std::string sniffPicture(std::string_view b) {
    if (b.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
    if (b.starts_with("\xff\xd8\xff")) return "image/jpeg";
    return "";
}

// Cuts the folders, then the extension, then every character but letters, numbers, space, "-" and
// "_". "pics/my.cat.png" becomes "my.cat", then "mycat". Brackets go too, so the text cannot close
// the reference picRef builds around it.
std::string picAlt(std::string_view path) {
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    std::size_t cut = path.size();
    while (cut > 0 && !sep(path[cut - 1])) --cut;
    std::string_view base = path.substr(cut);
    // The extension: from the last "." with no separator after it.
    for (std::size_t i = path.size(); i > 0; --i) {
        // A dot in a folder's name is no extension: for "a.b/c" the separator is met first and "c"
        // stays whole.
        if (sep(path[i - 1])) break;
        if (path[i - 1] == '.') {
            // The length counts the dot: 4 for "cat.png". A file named just ".png" is left with an
            // empty text.
            const std::size_t ext = path.size() - (i - 1);
            if (base.size() >= ext) base.remove_suffix(ext);
            break;
        }
    }
    std::string out;
    // The limit is in bytes and tested before each character, so a character of several bytes is
    // never split and may carry the text a little past 40.
    for (std::size_t i = 0; i < base.size() && out.size() < 40;) {
        const char32_t r = utf8::next(base, i);
        if (utf8::letterOrNumber(r) || r == ' ' || r == '-' || r == '_') utf8::append(out, r);
    }
    return utf8::trimSpace(out);
}

// Ids that pass go unescaped into the "/api/images/" address and into the message's text, so
// widening this form affects both.
bool picIdOK(std::string_view id) {
    if (id.size() != 8) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The newlines put the reference on a line of its own wherever the caret stands. The alt text is
// not escaped here: callers pass what picAlt returns or a fixed word.
std::string picRef(std::string_view alt, std::string_view id) {
    return "\n![" + std::string(alt) + "](img:" + std::string(id) + ")\n";
}

bool picUsedBy(std::string_view text, std::string_view id) {
    const auto shown = richPictures(text);
    return std::find(shown.begin(), shown.end(), id) != shown.end();
}

// Rows whose id has the wrong form are dropped, but the byte totals are taken as the answer gives
// them, so they need not equal the sum of the rows kept.
picList parsePicList(const nlohmann::json& answer) {
    picList out;
    for (const auto& v : ja(answer, "images")) {
        const auto& m = jm(v);
        picRow r;
        r.id = js(m, "id");
        if (!picIdOK(r.id)) continue;
        r.inUse = jb(m, "in_use");
        r.w = ji(m, "w");
        r.h = ji(m, "h");
        r.size = ji(m, "size");
        out.pics.push_back(std::move(r));
    }
    out.bytes = ji(answer, "bytes");
    out.max = ji(answer, "max_bytes");
    return out;
}

// Outer space goes first, then double quotes at either end, however many. Space inside the quotes
// stays, and a lone pair of quotes gives an empty path.
std::string cleanPicPath(std::string_view typed) {
    std::string s = utf8::trimSpace(typed);
    std::string_view v = s;
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return std::string(v);
}

platform::Expect<std::string> readPictureFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return platform::fail(ErrPicMissing);
    // Opened without waiting (a pipe or a device must not hold the frame
    // loop), then looked at again: the path may have changed meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return platform::fail(errno == ENOENT ? ErrPicMissing : ErrPicUnreadable);
    // Closes the descriptor on every return below, the failures included.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } closeOnReturn{fd};
    if (::fstat(fd, &st) != 0) return platform::fail(ErrPicUnreadable);
    if (S_ISDIR(st.st_mode)) return platform::fail(ErrPicMissing);
    // Pipes, sockets and devices stop here, before anything is read from them.
    if (!S_ISREG(st.st_mode)) return platform::fail(ErrPicUnreadable);
    if (st.st_size > off_t(picUploadMax)) return platform::fail(ErrPicTooLarge);
    // At most one byte past the limit: a file that grew is still refused.
    std::string out(picUploadMax + 1, '\0');
    std::size_t got = 0;
    // A read may give fewer bytes than asked, so it goes on until the end of the file or a full
    // buffer. One interrupted by a signal is tried again.
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::fail(ErrPicUnreadable);
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (got > picUploadMax) return platform::fail(ErrPicTooLarge);
    out.resize(got);
    return out;
}

// The number n counts pictures still waiting or out. With n = 2, one added and two refused alike,
// the line reads "Uploading 2 pictures... Added a.png. b.gif, c.gif: " and then their shared
// reason.
std::string picTallyLine(const picTally& t, std::size_t n) {
    std::string line;
    auto add = [&line](std::string_view part) {
        if (!line.empty()) line += ' ';
        line += part;
    };
    if (n == 1) add("Uploading...");
    else if (n > 1) add("Uploading " + std::to_string(n) + " pictures...");
    // All that was asked for is in: the plain word, as for one picture.
    if (n == 0 && t.failed.empty() && !t.added.empty()) return "Added.";
    if (t.added.size() == 1) add("Added " + t.added.front() + ".");
    else if (!t.added.empty()) add("Added " + std::to_string(t.added.size()) + " pictures.");
    // Files that failed alike are named together, each reason once, in the order first met.
    std::vector<std::pair<std::string, std::string>> groups;  // reason, names
    for (const auto& [name, why] : t.failed) {
        auto it = std::find_if(groups.begin(), groups.end(), [&why](const auto& g) { return g.first == why; });
        if (it == groups.end()) {
            groups.emplace_back(why, name);
        } else {
            it->second += ", ";
            it->second += name;
        }
    }
    for (const auto& [why, names] : groups) {
        std::string part = names + ": " + why;
        // A reason that already ends its sentence gets no second full stop.
        if (!why.empty() && why.back() != '.' && why.back() != '!' && why.back() != '?') part += '.';
        add(part);
    }
    return line;
}

// Only an answer from the world with a message is quoted, less its "images: " prefix of 8
// characters; any other error gets the fixed sentence.
std::string uploadMsg(const platform::Error& err) {
    if (const auto* ge = err.as<game::Error>(); ge && !ge->Message.empty()) {
        std::string_view m = ge->Message;
        if (m.starts_with("images: ")) m.remove_prefix(8);
        return std::string(m);
    }
    return "The picture could not be uploaded.";
}

// A message that is nothing but the prefix goes to restMsg, as cutting it would leave an empty
// text.
std::string picStoreMsg(const platform::Error& err) {
    // The store's refusals read as an upload's do.
    if (const auto* ge = err.as<game::Error>(); ge && ge->Message.starts_with("images: ") && ge->Message.size() > 8)
        return ge->Message.substr(8);
    return restMsg(err);
}

// Deletes count a 404 as done: the row is dropped and no failure is told. An error that is not the
// world's own answer gives false.
bool picGone(const platform::Error& err) {
    const auto* ge = err.as<game::Error>();
    return ge && ge->Status == 404;
}

}  // namespace desk
