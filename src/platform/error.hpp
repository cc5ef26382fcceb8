// Errors are values. An Error is a shared, immutable record: fixed errors are
// compared by identity, wrapping errors keep their cause reachable, and typed
// errors (server answers) are found with as<T>() anywhere in the chain.
#pragma once
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace platform {

class Error;

class ErrorBase {
public:
    virtual ~ErrorBase() = default;
    virtual std::string message() const = 0;
    // The error this one wraps, or null.
    virtual const Error* cause() const { return nullptr; }
};

class Error {
public:
    Error() = default;
    explicit Error(std::shared_ptr<const ErrorBase> p) : p_(std::move(p)) {}

    // A plain error with a fixed text.
    static Error make(std::string text);
    // "prefix: cause's text", keeping the cause reachable.
    static Error wrap(std::string prefix, Error cause);
    // A typed error record.
    template <class T, class... A>
    static Error of(A&&... a) { return Error(std::make_shared<const T>(std::forward<A>(a)...)); }

    explicit operator bool() const { return p_ != nullptr; }
    std::string text() const { return p_ ? p_->message() : std::string(); }
    const ErrorBase* get() const { return p_.get(); }

    // Whether this error or any cause in its chain is target (by identity).
    bool is(const Error& target) const;
    // The first error in the chain of type T, or null.
    template <class T>
    const T* as() const {
        for (const Error* e = this; e && e->p_; e = e->p_->cause())
            if (auto t = dynamic_cast<const T*>(e->p_.get())) return t;
        return nullptr;
    }
    bool operator==(const Error& o) const { return p_ == o.p_; }

private:
    std::shared_ptr<const ErrorBase> p_;
};

template <class T>
using Expect = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string text) { return std::unexpected<Error>(Error::make(std::move(text))); }

}  // namespace platform

// Passing a failure up to the caller, whatever Expect<T> or Status the
// calling function returns:
//
//   QV_TRY(auto salt, fetchSalt(ctx));   // salt is the value, or the error returns
//   QV_TRY_STATUS(c.Do(ctx, ...));       // the error returns, a value is dropped
//
// QV_TRY declares its variable in the enclosing scope, so it is a statement
// of its own: never the unbraced body of an if or a loop.
#define QV_TRY_STATUS(expr)                                                                          \
    do {                                                                                             \
        if (auto&& qv_try_result_ = (expr); !qv_try_result_)                                         \
            return ::platform::fail(std::forward<decltype(qv_try_result_)>(qv_try_result_).error()); \
    } while (0)
#define QV_TRY(decl, expr) QV_TRY_IMPL_(decl, expr, QV_TRY_NAME_(qv_try_value_, __LINE__))
#define QV_TRY_NAME_(a, b) QV_TRY_NAME2_(a, b)
#define QV_TRY_NAME2_(a, b) a##b
#define QV_TRY_IMPL_(decl, expr, tmp)                                            \
    auto&& tmp = (expr);                                                         \
    if (!tmp) return ::platform::fail(std::forward<decltype(tmp)>(tmp).error()); \
    decl = *std::forward<decltype(tmp)>(tmp)
