// The libcurl transport: one easy handle per request, driven by a multi handle
// of its own so that a cancelled context wakes the transfer at once.
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/http.hpp"
#include "platform/url.hpp"

namespace platform::http {
namespace {

// libcurl wants its global set-up done before the first handle is made; call_once keeps first
// requests on several threads from running it twice.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break inside a name or value would end the field and start another, and a NUL would cut
// the line short, since it goes to curl as a C string.
bool cleanHeaderText(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Header lines come from libcurl with their line end, so the right side drops CR and LF too: "
// text/html\r\n" gives "text/html".
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// The callbacks fill this while curl_multi_perform runs, and roundTrip reads it after its loop.
// tooLarge, cut and sinkErr record why onBody stopped the transfer, because libcurl reports all
// three merely as a failed write.
struct Transfer {
    const Request* req = nullptr;
    Response resp;
    bool headersDone = false;  // the final status and its headers have arrived
    bool tooLarge = false;
    bool cut = false;
    Error sinkErr;  // the sink's refusal, which ended the transfer
};

// The kept body never grows past maxBody, so the limit minus its size cannot wrap. With maxBody 10
// and 8 bytes kept, a piece of 5 adds 2 bytes and sets cut under keepPartial; otherwise it adds
// nothing and sets tooLarge. A piece that fills the limit exactly is still accepted.
size_t onBody(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    size_t len = size * n;
    if (t->req->sink) {
        if (auto st = t->req->sink(t->resp.status, std::string_view(data, len)); !st) {
            t->sinkErr = st.error();
            return 0;  // ends the transfer
        }
        return len;
    }
    std::size_t limit = t->req->maxBody;
    if (limit > 0 && t->resp.body.size() + len > limit) {
        if (t->req->keepPartial) {
            t->resp.body.append(data, limit - t->resp.body.size());
            t->cut = true;
        } else {
            t->tooLarge = true;
        }
        return 0;  // ends the transfer
    }
    t->resp.body.append(data, len);
    return len;
}

// Gets one header line per call, with its line end and no closing NUL, hence the view with a
// length.
size_t onHeader(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    size_t len = size * n;
    std::string_view line(data, len);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer's headers are dropped.
        t->resp.headers = Headers{};
        t->headersDone = false;
        auto sp = line.find(' ');
        // In "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 on give
        // 200.
        if (sp != std::string_view::npos) t->resp.status = std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
        return len;
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line after a 1xx answer does not count, because the final answer is still to
        // come.
        if (t->resp.status >= 200) t->headersDone = true;
        return len;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        t->resp.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return len;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which roundTrip turns into
// the context's own error.
int onProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(p);
    return t->req->ctx.done() ? 1 : 0;
}

// The request's address without its query, for error texts (a query may carry
// a ticket or a token).
std::string shownURL(const std::string& url) {
    auto q = url.find_first_of("?#");
    return q == std::string::npos ? url : url.substr(0, q);
}

// Turns a curl failure into an error that starts with the request's method and address. Only
// CURLE_OPERATION_TIMEDOUT sets the timeout flag. A malformed address or unsupported scheme gives
// a plain Error instead of a NetError, since the network had no part in it.
Error netError(CURLcode code, const char* errbuf, long osErrno, const std::string& prefix) {
    std::string detail = (errbuf && *errbuf) ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    // The system's own word for the failure (refused, reset, ...) tells more than curl's summary.
    if (osErrno != 0) detail += " (" + std::system_category().message(static_cast<int>(osErrno)) + ")";
    auto net = [&](std::string text, bool timeout = false) {
        return Error::of<NetError>(prefix + ": " + std::move(text), timeout);
    };
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return net("no such host (" + detail + ")");
    case CURLE_OPERATION_TIMEDOUT:
        return net("timeout: " + detail, true);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return net("tls: " + detail);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return net("unexpected EOF: " + detail);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Error::make(prefix + ": " + detail);
    default:
        return net(detail);
    }
}

class CurlTransport final : public Transport {
public:
    Expect<Response> roundTrip(const Request& req) override;
};

// Lets a cancellation wake the transfer's poll; cleared before the handle goes.
struct Waker {
    // Held both to wake and to clear multi, so a wake-up cannot touch a handle that is already
    // freed.
    std::mutex mu;
    CURLM* multi = nullptr;
};

// Refuses a finished context, bad headers and bad addresses before any handle exists, then drives
// the transfer until it ends or the context does, and last picks the one outcome to report.
Expect<Response> CurlTransport::roundTrip(const Request& req) {
    const std::string prefix = req.method + " \"" + shownURL(req.url) + "\"";
    if (auto e = req.ctx.err()) return fail(Error::wrap(prefix, e));
    for (const auto& [k, v] : req.headers.all())
        if (k.empty() || !cleanHeaderText(k) || !cleanHeaderText(v) || k.find(':') != std::string::npos)
            return fail(prefix + ": invalid header field");
    globalInit();
    // libcurl reads exactly the address that was parsed (and checked) here: it never guesses a scheme.
    auto url = parseURL(req.url);
    if (!url) return fail(Error::wrap(prefix, url.error()));
    if (url->scheme != "http" && url->scheme != "https")
        return fail(prefix + ": only http and https addresses are fetched");
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> where(curl_url(), curl_url_cleanup);
    if (!where || curl_url_set(where.get(), CURLUPART_URL, url->text.c_str(), 0) != CURLUE_OK)
        return fail(prefix + ": invalid address");

    // Locals go in reverse order: the multi handle first, then the easy handle, then the parsed
    // address, which libcurl uses without taking a copy.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!easy || !multi) return fail(prefix + ": cannot start a transfer");
    CURL* e = easy.get();

    Transfer t;
    t.req = &req;
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(e, CURLOPT_CURLU, where.get());
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
#ifdef _WIN32
    // Servers are checked against the certificate store of Windows.
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif

    // Any method besides GET and HEAD counts as having a body, so an empty POST or DELETE still
    // goes out with a length of 0.
    const bool withBody = !req.body.empty() || (req.method != "GET" && req.method != "HEAD");
    if (req.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (withBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        // libcurl keeps this pointer and does not copy the bytes; req outlives the transfer, so it
        // stays valid. The explicit size lets a body hold NUL bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
        // POSTFIELDS makes the request a POST; this changes just the method word, so a PUT sends
        // its body the same way.
        if (req.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }

    curl_slist* list = nullptr;
    for (const auto& [k, v] : req.headers.all()) {
        // libcurl takes "Name:" with nothing after it as an order to leave that header out;
        // "Name;" is its form for sending one with an empty value.
        std::string line = v.empty() ? k + ";" : k + ": " + v;
        list = curl_slist_append(list, line.c_str());
    }
    // No waiting for "100 Continue", and no form type that the caller did not ask for.
    if (!req.headers.has("Expect")) list = curl_slist_append(list, "Expect:");
    if (withBody && !req.headers.has("Content-Type")) list = curl_slist_append(list, "Content-Type:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

    curl_multi_add_handle(multi.get(), e);
    auto waker = std::make_shared<Waker>();
    waker->multi = multi.get();
    // The callback owns a share of the waker, so it may still run after roundTrip has returned; it
    // then finds multi null and does nothing.
    auto watch = req.ctx.onDone([waker] {
        std::lock_guard l(waker->mu);
        if (waker->multi) curl_multi_wakeup(waker->multi);
    });

    CURLcode result = CURLE_OK;
    bool finished = false, multiFailed = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &queued)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                finished = true;
            }
        }
        if (finished || req.ctx.done()) break;
        // The cast rounds down, so 1 is added: with 0.4 ms left the wait is 1 ms, not a busy loop
        // of zero waits. With 250 ms left it is 251, and with an hour left it is 1000, after which
        // the loop looks at the context again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(req.ctx.remaining()).count() + 1;
        int wait = static_cast<int>(std::clamp<long long>(left, 1, 1000));
        if (curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr) != CURLM_OK) {
            multiFailed = true;
            break;
        }
    }
    {
        std::lock_guard l(waker->mu);
        waker->multi = nullptr;
    }
    watch.reset();
    curl_multi_remove_handle(multi.get(), e);

    // The order of these cases matters: the flags set by onBody come before the curl result, which
    // would show their stops as plain write errors. A refusal by the sink goes back unchanged,
    // without the prefix and even under keepPartial.
    Error err;
    if (multiFailed) {
        err = Error::make(prefix + ": the transfer failed");
    } else if (t.sinkErr) {
        return fail(t.sinkErr);
    } else if (!finished || result == CURLE_ABORTED_BY_CALLBACK) {
        auto c = req.ctx.err();
        err = Error::wrap(prefix, c ? c : ErrCanceled);
    } else if (t.cut) {
        // A body cut at maxBody under keepPartial is a success, so bodyError stays empty.
        err = Error{};
    } else if (t.tooLarge) {
        err = Error::wrap(prefix, ErrBodyTooLarge);
    } else if (result != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
        err = netError(result, errbuf, osErrno, prefix);
    }

    if (err) {
        // Until the final headers are in there is no answer to return, so the failure stays an
        // error even under keepPartial.
        if (req.keepPartial && t.headersDone) {
            t.resp.bodyError = err;
            return std::move(t.resp);
        }
        return fail(err);
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0) t.resp.status = static_cast<int>(status);
    return std::move(t.resp);
}

}  // namespace

// The transport has no fields and roundTrip makes new handles for each call, so one object can
// serve several threads at once.
std::shared_ptr<Transport> curlTransport() {
    static const auto t = std::make_shared<CurlTransport>();
    return t;
}

}  // namespace platform::http
