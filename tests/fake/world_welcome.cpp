/*
 * Keeps one message and a map of pictures in memory behind a single mutex, and answers for them
 * over socket frames and HTTP routes. Socket orders read or replace the message; the routes list,
 * add, serve and delete pictures. The two meet in inUse, which parses the message for picture ids,
 * so that deleting and pruning over HTTP leave alone what the message shows. The mutex is not
 * recursive: the entry points that touch this state lock it, while doc, inUse and put run under a
 * lock the caller already holds.
 */
#include "fake/world_welcome.hpp"

#include <algorithm>
#include <cstdio>

#include "desk/ui/marks/rich_marks.hpp"
#include "fake/images.hpp"
#include "fake/util.hpp"

namespace fake {

namespace {

using nlohmann::json;

constexpr const char* welcomeSeedPic = "5eed0a11";

// The message's hash as the world hands it out: any change gives another.
std::string welcomeHashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    // unsigned char keeps bytes above 127 from being sign-extended, which would flip the high bits
    // of h in the xor.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::size_t welcomeRunes(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so the two bytes c3 a9 count as
    // one character.
    for (unsigned char c : s) n += (c & 0xc0) != 0x80;
    return n;
}

// The side of a PNG or JPEG by its header; (0, 0) when it cannot be read.
std::pair<int, int> welcomePicSide(const std::string& b) {
    // Reads past the end give 0 instead of failing, and the cast stops bytes above 127 from
    // turning negative before the shifts.
    auto u = [&](std::size_t i) { return i < b.size() ? unsigned(static_cast<unsigned char>(b[i])) : 0u; };
    // A PNG has its width at byte 16 and its height at byte 20, high byte first: 00 00 01 68 gives
    // 360.
    if (b.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && b.size() >= 24)
        return {int(u(16) << 24 | u(17) << 16 | u(18) << 8 | u(19)), int(u(20) << 24 | u(21) << 16 | u(22) << 8 | u(23))};
    // JPEG segments begin after the two-byte start marker. A length counts its own two bytes but
    // not the marker's, so a segment at 2 with length 16 leads to 20.
    for (std::size_t i = 2; i + 9 < b.size();) {
        if (u(i) != 0xff) return {0, 0};
        const unsigned marker = u(i + 1);
        const std::size_t len = u(i + 2) << 8 | u(i + 3);
        // Frame headers carry the size; c4, c8 and cc lie in the same range but are not frame
        // headers. Height is stored before width, hence the swapped offsets.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return {int(u(i + 7) << 8 | u(i + 8)), int(u(i + 5) << 8 | u(i + 6))};
        i += 2 + len;
    }
    return {0, 0};
}


}  // namespace

void WorldWelcome::seed() {
    // A valley at dawn: a warm sky, two green hills, a river along the bottom.
    std::string banner = pixelPNG(360, 120, [](int x, int y) -> std::array<unsigned char, 3> {
        const double dx = (x % 180) - 90.0;
        // Rows grow downwards, so the hilltop is the smallest number: row 58 in the middle of each
        // 180 columns, row 78 at their edge (90 * 90 / 400 = 20).
        const int hill = 58 + int(dx * dx / 400.0);
        // Tested before the hill, because the river's rows lie below the hill line too and would
        // turn green.
        if (y >= 104 - (x / 60) % 2) return {std::uint8_t(60 + y / 8), std::uint8_t(120 + y / 6), 200};
        if (y > hill) return {std::uint8_t(36 + (y - hill)), std::uint8_t(110 + (y - hill) / 2), 48};
        return {std::uint8_t(240 - y / 2), std::uint8_t(170 + y / 3), std::uint8_t(120 + y)};
    });
    // Measured here because the move below empties banner.
    auto [w, h] = welcomePicSide(banner);
    std::lock_guard l(mu_);
    pics_[welcomeSeedPic] = {std::move(banner), "image/png", w, h};
    text_ = "Welcome, traveller! This valley is young and its borders are still open.\n"
            "\n"
            "Build a house and a farm first, then meet your neighbours in the [chat](app:chat).\n"
            "![The valley at dawn](img:" + std::string(welcomeSeedPic) + ")\n"
            "The goblins camp near {20,15}: keep your soldiers at home until you have a barracks.\n"
            "Read the [guide](https://wiki.quorvane.test/start) when you have a moment.";
    by_ = "warden";
    at_ = nowMs() - 86'400'000;
}

json WorldWelcome::doc() const {
    // An empty text_ stands for no message, and the author and time are then left out.
    if (text_.empty()) return {{"set", false}, {"format", "rich"}, {"text", ""}, {"hash", ""}};
    return {{"set", true}, {"format", "rich"}, {"text", text_}, {"hash", welcomeHashOf(text_)}, {"by", by_},
            {"at", at_}};
}

std::optional<json> WorldWelcome::order(const json& m, bool admin, const std::string& by) {
    const std::string op = m.value("op", "");
    if (op != "welcome" && op != "welcome_set") return std::nullopt;
    const json& id = m["id"];
    // One lock covers the checks, the change and the reply, so the reply carries the text just
    // stored. An empty text passes the checks and unsets the message.
    std::lock_guard l(mu_);
    if (op == "welcome") return okFrame(id, doc());
    if (!admin) return refusedFrame(id, "forbidden", "Only the world's administrators may change the welcome message.");
    if (!m.contains("text") || !m["text"].is_string()) return refusedFrame(id, "bad_request", "The text is missing.");
    const std::string text = m["text"].get<std::string>();
    if (welcomeRunes(text) > 4000)
        return refusedFrame(id, "too_long", "The welcome message can be at most 4000 characters.");
    // Newlines plus one, so a trailing newline counts as a further line and 79 newlines are the
    // most that pass.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (lines > 80) return refusedFrame(id, "too_many_lines", "The welcome message can have at most 80 lines.");
    text_ = text;
    by_ = by;
    at_ = nowMs();
    return okFrame(id, doc());
}

// The handlers keep this and a copy of admin, so the object must outlive the server's use of them.
// gate returns a refusal or nullopt: 401 without a token, 403 when admin is empty or turns the
// token down.
void WorldWelcome::routes(Server& s, std::function<bool(const std::string&)> admin) {
    // Anything that changes or lists the store is for the world's admins.
    auto gate = [admin](const Request& r) -> std::optional<Reply> {
        const std::string token = bearerOf(r);
        if (token.empty()) return refuse(401, "unauthorized", "Sign in again.");
        if (!admin || !admin(token))
            return refuse(403, "forbidden", "Only the world's administrators may change its pictures.");
        return std::nullopt;
    };
    s.route("GET", "/api/images", [this, gate](const Request& r) {
        if (auto no = gate(r)) return *no;
        return list();
    });
    s.route("POST", "/api/images", [this, gate](const Request& r) {
        if (auto no = gate(r)) return *no;
        return upload(r);
    });
    s.route("POST", "/api/images/prune", [this, gate](const Request& r) {
        if (auto no = gate(r)) return *no;
        return prune();
    });
    s.route("DELETE", "/api/images/*", [this, gate](const Request& r) {
        if (auto no = gate(r)) return *no;
        return remove(r.path.substr(std::string("/api/images/").size()));
    });
    s.route("GET", "/api/images/*", [this](const Request& r) {
        const std::string id = r.path.substr(std::string("/api/images/").size());
        {
            // Stored pictures are tried first, so one hides a fixed picture with the same id. The
            // block ends the lock before the fixed ones are asked.
            std::lock_guard l(mu_);
            if (auto it = pics_.find(id); it != pics_.end()) return Reply::text(200, it->second.bytes, it->second.type);
        }
        return fixedPicture(id);
    });
}

// Used wherever the message shows it, by the reader's own rule: "( img:ID )" as well as "(img:ID)".
bool WorldWelcome::inUse(const std::string& id) const {
    // Expects mu_ held, since it reads text_, and parses the whole message again on each call.
    const auto shown = desk::richPictures(text_);
    return std::find(shown.begin(), shown.end(), id) != shown.end();
}

Reply WorldWelcome::list() const {
    std::lock_guard l(mu_);
    json images = json::array();
    std::size_t bytes = 0;
    for (const auto& [id, p] : pics_) {
        images.push_back({{"id", id}, {"in_use", inUse(id)}, {"w", p.w}, {"h", p.h}, {"size", p.bytes.size()}});
        bytes += p.bytes.size();
    }
    return Reply::json(200, {{"images", images}, {"bytes", bytes}, {"max_bytes", welcomeStoreMax}});
}

Reply WorldWelcome::upload(const Request& r) {
    const std::string type = r.header("Content-Type");
    // rfind at position 0 tests the prefix. The declared type and the first bytes have to agree: a
    // PNG sent as image/jpeg gets 415.
    const bool png = r.body.rfind("\x89PNG\r\n\x1a\n", 0) == 0, jpeg = r.body.rfind("\xff\xd8\xff", 0) == 0;
    if (!((type == "image/png" && png) || (type == "image/jpeg" && jpeg)))
        return refuse(415, "bad_type", "images: Only PNG and JPEG pictures can be stored.");
    if (r.body.empty() || r.body.size() > welcomePicMax)
        return refuse(413, "too_large", "images: A picture can be at most 512 KB.");
    auto [w, h] = welcomePicSide(r.body);
    if (w <= 0 || h <= 0) return refuse(400, "bad_picture", "images: That picture cannot be read.");
    std::lock_guard l(mu_);
    std::size_t used = 0;
    for (const auto& [id, p] : pics_) used += p.bytes.size();
    // Checked under the same lock that stores, so two uploads cannot both take the last room.
    // Filling the store exactly is allowed.
    if (used + r.body.size() > welcomeStoreMax) return refuse(413, "store_full", "images: The picture store is full.");
    const std::string id = put(r.body, type, w, h, "");
    return Reply::json(200, {{"id", id}, {"w", w}, {"h", h}, {"size", r.body.size()}});
}

// A free id is kept as given; an empty or taken one is drawn again until it is new, so no stored
// picture is overwritten.
std::string WorldWelcome::put(std::string bytes, std::string type, int w, int h, std::string id) {
    while (id.empty() || pics_.contains(id)) id = randomHex(4);
    pics_[id] = {std::move(bytes), std::move(type), w, h};
    return id;
}

// The size limits of upload do not apply here, and a picture whose header cannot be read is stored
// with sides of 0.
std::string WorldWelcome::addPicture(const std::string& png, const std::string& id) {
    auto [w, h] = welcomePicSide(png);
    std::lock_guard l(mu_);
    return put(png, "image/png", w, h, id);
}

Reply WorldWelcome::remove(const std::string& id) {
    std::lock_guard l(mu_);
    auto it = pics_.find(id);
    if (it == pics_.end()) return refuse(404, "not_found", "images: No such picture.");
    if (inUse(id)) return refuse(409, "in_use", "images: The welcome message shows that picture.");
    pics_.erase(it);
    return Reply::json(200, json::object());
}

Reply WorldWelcome::prune() {
    std::lock_guard l(mu_);
    int deleted = 0;
    for (auto it = pics_.begin(); it != pics_.end();) {
        if (inUse(it->first)) {
            ++it;
            continue;
        }
        // erase returns the next entry, so the loop steps on by itself just for pictures it keeps.
        it = pics_.erase(it);
        ++deleted;
    }
    return Reply::json(200, {{"deleted", deleted}});
}

std::string WorldWelcome::text() const {
    std::lock_guard l(mu_);
    return text_;
}

std::string WorldWelcome::hash() const {
    std::lock_guard l(mu_);
    // Agrees with doc: no message has an empty hash, not the hash of an empty text.
    return text_.empty() ? std::string() : welcomeHashOf(text_);
}

std::vector<std::string> WorldWelcome::pictures() const {
    std::lock_guard l(mu_);
    std::vector<std::string> out;
    for (const auto& [id, p] : pics_) out.push_back(id);
    return out;
}

// by_ stays as it was, and the length limits of welcome_set are not applied.
void WorldWelcome::setText(const std::string& text) {
    std::lock_guard l(mu_);
    text_ = text;
    at_ = nowMs();
}

// Skips the inUse check that remove makes, so the message may go on naming a picture the store no
// longer has. An unknown id changes nothing.
void WorldWelcome::removePicture(const std::string& id) {
    std::lock_guard l(mu_);
    pics_.erase(id);
}

}  // namespace fake
