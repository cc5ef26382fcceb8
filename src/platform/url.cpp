/*
 * Splits an absolute URL into its parts, with libcurl doing the parsing. parseURL first checks the
 * scheme, the "//" and the host text itself, then loads the address into a curl handle, drops the
 * fragment and reads the parts back still escaped. Failures come back as a BadURL holding the
 * trimmed input.
 */
#include "platform/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool schemeChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Owns the handle. It may be null when allocation fails, so parseURL tests h before using it.
struct curlURL {
    CURLU* h = curl_url();
    ~curlURL() { curl_url_cleanup(h); }
    // One part as stored (still escaped); empty when it is not there.
    std::string get(CURLUPart part) const {
        char* v = nullptr;
        if (curl_url_get(h, part, &v, 0) != CURLUE_OK || !v) return {};
        std::string out(v);
        curl_free(v);
        return out;
    }
};

}  // namespace

// A colon in host marks an IPv6 address, whose brackets parseURL removed: host "::1" with port
// "8080" gives "[::1]:8080".
std::string URL::authority() const {
    std::string a = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (!port.empty()) a += ":" + port;
    return a;
}

Expect<URL> parseURL(std::string_view raw) {
    while (!raw.empty() && blank(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && blank(raw.back())) raw.remove_suffix(1);
    auto bad = [&](std::string why) { return fail(Error::of<BadURL>(std::string(raw), std::move(why))); };

    std::size_t colon = 0;
    while (colon < raw.size() && schemeChar(raw[colon], colon == 0)) ++colon;
    if (colon == 0 || colon >= raw.size() || raw[colon] != ':') return bad("missing protocol scheme");
    std::string_view rest = raw.substr(colon + 1);
    if (!rest.starts_with("//") || rest.starts_with("///")) return bad("the scheme must be followed by \"//\" and a host");
    // The host part as written: after any user name, before the path.
    std::string_view auth = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    // Cuts at the last '@', so "u:p@h:80" leaves "h:80".
    if (auto at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
    // A bracketed address skips the escape check.
    std::string_view plainHost = auth.starts_with('[') ? std::string_view() : auth;
    if (plainHost.find('%') != std::string_view::npos) return bad("escapes are not allowed in a host name");

    curlURL u;
    if (!u.h) return bad("out of memory");
    const std::string text(raw);
    // The flag admits schemes that this libcurl cannot transfer itself.
    if (auto rc = curl_url_set(u.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
        return bad(curl_url_strerror(rc));
    // Must come before the parts are read, or out.text would carry the fragment.
    curl_url_set(u.h, CURLUPART_FRAGMENT, nullptr, 0);

    URL out;
    out.scheme = u.get(CURLUPART_SCHEME);
    for (auto& c : out.scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    out.host = u.get(CURLUPART_HOST);
    if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']')
        out.host = out.host.substr(1, out.host.size() - 2);
    if (out.host.empty()) return bad("missing host");
    out.port = u.get(CURLUPART_PORT);
    if (std::string user = u.get(CURLUPART_USER), pw = u.get(CURLUPART_PASSWORD); !user.empty() || !pw.empty())
        out.userinfo = pw.empty() ? user : user + ":" + pw;
    out.target = u.get(CURLUPART_PATH);
    if (out.target.empty()) out.target = "/";
    char* q = nullptr;
    if (curl_url_get(u.h, CURLUPART_QUERY, &q, 0) == CURLUE_OK && q) {
        out.target += "?" + std::string(q);
        curl_free(q);
    }
    out.text = u.get(CURLUPART_URL);
    if (out.text.empty()) return bad("the address cannot be written back");
    return out;
}

}  // namespace platform
