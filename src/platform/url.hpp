// Addresses, read once by libcurl's own URL parser: what the secure-address
// rule checks is exactly what is connected to.
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.hpp"

namespace platform {

struct URL {
    std::string scheme;    // lower case
    std::string userinfo;  // "user:password" as written, or empty
    std::string host;      // as connected to: escapes decoded, IPv6 without brackets
    std::string port;      // as written; empty for the scheme's own
    std::string target;    // path and query, "/" at least
    std::string text;      // the whole address, normalised, without a fragment

    // The host (IPv6 in brackets) with ":port" when one was written.
    std::string authority() const;
};

// An address that cannot be read, so nothing can be sent to it; why() says
// what is wrong with it.
class BadURL final : public ErrorBase {
public:
    BadURL(std::string address, std::string why) : address_(std::move(address)), why_(std::move(why)) {}
    std::string message() const override { return "parse \"" + address_ + "\": " + why_; }
    const std::string& why() const { return why_; }

private:
    std::string address_, why_;
};

// Parses an absolute "scheme://host/..." address; blanks around it are ignored.
// A scheme is never guessed, and so that a host is read one way only, other
// numbers of slashes and percent escapes in the host are refused.
Expect<URL> parseURL(std::string_view raw);

}  // namespace platform
