// The process-wide HTTP transport. Every HTTPS call of the program goes through
// one Transport; the shell wraps it once (user agent, device header, 426 hook)
// and tests replace it.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace platform::http {

// Header fields in order; names compare without regard to ASCII case.
class Headers {
public:
    // The first value of name, or empty.
    std::string get(std::string_view name) const;
    bool has(std::string_view name) const;
    // Replaces every field of that name with one.
    void set(std::string name, std::string value);
    void add(std::string name, std::string value);
    void remove(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;
    // The deadline and cancellation of this request.
    Context ctx = Context::background();
    // Read at most this many body bytes; a longer body fails with ErrBodyTooLarge
    // as soon as the limit is passed (0 means no limit).
    std::size_t maxBody = 0;
    // Once the status and headers have arrived the answer is returned whatever
    // follows: a longer body is cut at maxBody instead of failing, and a failure
    // while reading the body ends it there and is kept in Response::bodyError.
    bool keepPartial = false;
    // When set, the body of the final answer is handed here piece by piece as
    // it arrives (with the answer's status) instead of being kept in
    // Response::body; maxBody does not apply. An error ends the transfer and is
    // returned by roundTrip as it is.
    std::function<Status(int status, std::string_view piece)> sink;
};

struct Response {
    int status = 0;
    Headers headers;
    std::string body;
    // With Request::keepPartial: the failure that cut the body short, if any.
    Error bodyError;
};

// A body longer than Request::maxBody.
extern const Error ErrBodyTooLarge;

// A failure of the network itself; timeout() holds when it was a time-out,
// whatever its text says.
class NetError final : public ErrorBase {
public:
    NetError(std::string text, bool timeout) : text_(std::move(text)), timeout_(timeout) {}
    std::string message() const override { return text_; }
    bool timeout() const { return timeout_; }

private:
    std::string text_;
    bool timeout_;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one request and reads its answer. Redirects are not followed: a 3xx
    // answer is returned as it is. Transport failures are errors; any status is
    // a response.
    virtual Expect<Response> roundTrip(const Request& req) = 0;
};

// The process-wide transport (libcurl unless replaced).
std::shared_ptr<Transport> transport();
void setTransport(std::shared_ptr<Transport> t);

// The libcurl transport itself.
std::shared_ptr<Transport> curlTransport();

}  // namespace platform::http
