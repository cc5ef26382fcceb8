/*
 * Searches header fields, kept in the order they were added, by name without regard to ASCII case,
 * and holds the one Transport the process shares. transport() makes the libcurl one on first use
 * unless setTransport has put another there; both work under the same mutex.
 */
#include "platform/http.hpp"

#include <algorithm>
#include <mutex>

namespace platform::http {

const Error ErrBodyTooLarge = Error::make("http: the answer's body is larger than allowed");

namespace {
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lx = (x >= 'A' && x <= 'Z') ? char(x - 'A' + 'a') : x;
               auto ly = (y >= 'A' && y <= 'Z') ? char(y - 'A' + 'a') : y;
               return lx == ly;
           });
}
}  // namespace

std::string Headers::get(std::string_view name) const {
    for (const auto& [k, v] : fields_)
        if (sameName(k, name)) return v;
    return {};
}

bool Headers::has(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return sameName(f.first, name); });
}

// The new field goes to the end of the list, not to the place of one it replaces.
void Headers::set(std::string name, std::string value) {
    remove(name);
    fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void Headers::remove(std::string_view name) {
    std::erase_if(fields_, [&](const auto& f) { return sameName(f.first, name); });
}

namespace {
std::mutex transportMu;
std::shared_ptr<Transport>& current() {
    static std::shared_ptr<Transport> t;
    return t;
}
}  // namespace

std::shared_ptr<Transport> transport() {
    std::lock_guard l(transportMu);
    auto& t = current();
    if (!t) t = curlTransport();
    return t;
}

// After a null, the next transport() call installs the libcurl one again. Callers still holding
// the old transport keep it alive through their own shared_ptr.
void setTransport(std::shared_ptr<Transport> t) {
    std::lock_guard l(transportMu);
    current() = std::move(t);
}

}  // namespace platform::http
