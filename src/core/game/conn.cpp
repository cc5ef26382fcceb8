/*
 * Opens the play connection to a world and moves JSON messages over it. Connect checks the
 * address, waits for a ticket, dials the WebSocket with that ticket in the query and wraps the
 * socket in a Conn. After that the request methods build small objects and hand them to Send,
 * while Read takes one message and labels it through FrameType. A Conn holds just a shared socket
 * pointer, which is why its methods can be const and copies act on the same connection.
 */
#include "core/game/conn.hpp"

#include <cctype>
#include <optional>

#include "core/game/http.hpp"
#include "core/game/worlds.hpp"
#include "platform/ws.hpp"
#include "platform/encode.hpp"

namespace game {

const platform::Error ErrBadText = platform::Error::make("its text is not valid UTF-8");

namespace {

// Stops at the first "type" of the outer object, so a large frame whose type
// comes first is not parsed twice.
class TypeFinder : public nlohmann::json_sax<platform::json> {
public:
    std::string type;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& s) override {
        if (depth_ == 1 && atType_) {
            type = s;
            // False ends the parse early, so sax_parse reports failure here too; the caller tells
            // success by the filled type.
            return false;
        }
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return false;  // not an object
        return open();
    }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Letter case is ignored, so "Type" matches as well. Depth 1 keeps out nested keys: in
        // {"a":{"type":"x"}} the inner key is at depth 2 and is passed over.
        atType_ = depth_ == 1 && k.size() == 4 && std::tolower(static_cast<unsigned char>(k[0])) == 't' &&
                  std::tolower(static_cast<unsigned char>(k[1])) == 'y' &&
                  std::tolower(static_cast<unsigned char>(k[2])) == 'p' &&
                  std::tolower(static_cast<unsigned char>(k[3])) == 'e';
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value() {
        // A "type" that is not text does not decode.
        return !(depth_ == 1 && atType_);
    }
    // The check runs before the depth grows, so {"type":{}} is refused as a non-text value while
    // {"a":{}} is entered.
    bool open() {
        if (!value()) return false;
        ++depth_;
        atType_ = false;
        return true;
    }
    bool close() {
        --depth_;
        atType_ = false;
        return true;
    }
    // Number of containers now open: 0 before the outer object, 1 among its own keys.
    int depth_ = 0;
    bool atType_ = false;
};

std::string_view trimSlashes(std::string_view s) {
    while (s.ends_with('/')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Parses the raw bytes first and pays for a mended copy only when that attempt breaks before a
// text "type" is found.
std::string FrameType(std::string_view raw) {
    auto find = [](std::string_view text) -> std::optional<std::string> {
        TypeFinder f;
        try {
            bool whole = platform::json::sax_parse(text.begin(), text.end(), &f);
            // A false result means either a stop at the type or broken input. {"type":"me",
            // followed by garbage still gives "me"; {"type":5} gives nothing.
            if (!whole && f.type.empty()) return std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
        // A whole object without a type returns an engaged empty string, so no second pass
        // follows.
        return f.type;
    };
    if (auto t = find(raw)) return *t;
    // A bad byte before the type: read it again as outside text is read.
    std::string buf;
    auto mended = platform::mendJSON(raw, buf);
    if (!mended) return {};
    return find(*mended).value_or("");
}

platform::Expect<std::string> WsAddress(const platform::URL& world, std::string_view ticket) {
    std::string scheme;
    if (world.scheme == "https" || world.scheme == "wss") scheme = "wss";
    else if (world.scheme == "http" || world.scheme == "ws") scheme = "ws";
    else return platform::fail("a world address must use http or https, not \"" + world.scheme + "\"");
    std::string user = world.userinfo.empty() ? std::string() : world.userinfo + "@";
    // The path and query of the world address are dropped. Encoding the ticket keeps characters
    // such as "&" from ending the query value early.
    return scheme + "://" + user + world.authority() + "/ws?ticket=" + platform::percentEncode(ticket, platform::UrlPart::QueryValue);
}

platform::Expect<std::string> WsAddress(std::string_view worldURL, std::string_view ticket) {
    QV_TRY(auto u, platform::parseURL(worldURL));
    return WsAddress(u, ticket);
}

platform::Expect<Conn> Connect(const platform::Context& ctx, std::string_view worldURL, std::string_view token,
                               const QueueFunc& onQueue) {
    // One reading of the address for the check, the ticket and the socket.
    QV_TRY(auto base, SecureURL(trimSlashes(worldURL)));
    QV_TRY(auto ticket, WaitTicket(ctx, base.text, token, onQueue));
    QV_TRY(auto addr, WsAddress(base, ticket));
    QV_TRY(auto s, platform::ws::Socket::dial(ctx, addr));
    // Set before the Conn is handed out, so the limit already holds for the first Read.
    s->setReadLimit(ReadLimit);
    return Conn(std::move(s));
}

platform::Expect<Conn> Connect(const platform::Context& ctx, const World& w, std::string_view token,
                               const QueueFunc& onQueue) {
    return Connect(ctx, std::string_view(w.URL), token, onQueue);
}

platform::Status Conn::Send(const platform::Context& ctx, const platform::json& msg) const {
    std::string text;
    try {
        // dump throws when a string is not valid UTF-8. Nothing has been written by then, so the
        // socket stays usable for the next message.
        text = msg.dump();
    } catch (const std::exception&) {
        return platform::fail(ErrBadText);
    }
    if (!s_) return platform::fail(platform::ws::ErrClosed);
    return s_->writeText(ctx, text);
}

platform::Expect<Frame> Conn::Read(const platform::Context& ctx) const {
    if (!s_) return platform::fail(platform::ws::ErrClosed);
    QV_TRY(auto m, s_->read(ctx));
    Frame f;
    // The type must be taken before the next line moves the bytes out of m.
    f.type = FrameType(m);
    f.raw = std::move(m);
    return f;
}

// A braced list of pairs that start with a string becomes a JSON object, here {"op":"me"}; the
// other requests rely on the same rule.
platform::Status Conn::RequestMe(const platform::Context& ctx) const { return Send(ctx, {{"op", "me"}}); }

platform::Status Conn::RequestView(const platform::Context& ctx, std::int64_t id, int x, int y, int x2,
                                   int y2) const {
    return Send(ctx, {{"id", id}, {"op", "view"}, {"x", x}, {"y", y}, {"x2", x2}, {"y2", y2}});
}

platform::Status Conn::SetFullVision(const platform::Context& ctx, bool on) const {
    return Send(ctx, {{"op", "full_vision"}, {"on", on}});
}

platform::Status Conn::Command(const platform::Context& ctx, std::int64_t id, std::string_view op,
                               const Fields& fields) const {
    return Send(ctx, OrderFrame(id, op, fields));
}

void Conn::Close() const {
    // 1000 is the WebSocket code for a normal closure. On a default Conn this does nothing.
    if (s_) s_->close(1000, "bye");
}

}  // namespace game
