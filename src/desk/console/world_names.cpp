#include "desk/console/world_names.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/ui/aside.hpp"

namespace desk {

namespace {
// Past this many entries, names or options replaced are let go of aside.
constexpr std::size_t namesAside = 4096;

bool optBefore(const opt& a, const opt& b) { return a.t != b.t ? a.t < b.t : a.v < b.v; }

// The name of id: the Worlds list is the fullest account of a world; then the profile, then the account list.
const std::string* nameIn(const worldNames::sourceSet& src, const std::string& id) {
    for (int from : {worldNames::fromWorlds, worldNames::fromProfile, worldNames::fromUsers}) {
        const auto& m = src[std::size_t(from)]->byId;
        if (auto it = m.find(id); it != m.end() && !it->second.empty()) return &it->second;
    }
    return nullptr;
}
}  // namespace

worldNames::prepared worldNames::prepare(source from, table fresh, sourceSet against) {
    prepared p;
    p.same = against[from] && against[from]->byId == fresh;
    auto made = std::make_shared<sourceNames>();
    made->own.reserve(fresh.size());
    for (const auto& [id, n] : fresh) made->own.push_back({id, n.empty() ? id : n});
    std::sort(made->own.begin(), made->own.end(), optBefore);
    made->byId = std::move(fresh);
    p.fresh = std::move(made);
    sourceSet next = against;
    next[from] = p.fresh;
    p.merged = merge(next);
    p.against = std::move(against);
    return p;
}

void worldNames::replace(source from, table fresh) {
    prepared p = prepare(from, std::move(fresh), src);
    replace(from, p);
}

void worldNames::replace(source from, prepared& p) {
    if (!p.fresh || (p.same && p.against[from] == src[from])) return;
    bool othersHeld = true;
    for (int s = 0; s < sourceCount; ++s)
        if (s != from && p.against[s] != src[s]) othersHeld = false;
    // Only src may hold the names replaced now, so they go where they are let go of.
    p.against = {};
    auto old = std::exchange(src[from], std::move(p.fresh));
    auto oldSorted = std::exchange(sorted, othersHeld ? std::move(p.merged) : merge(src));
    ++sorts;
    if (old->own.size() > namesAside) letGoAside(std::move(old));
    if (oldSorted.size() > namesAside) letGoAside(std::move(oldSorted));
}

std::vector<opt> worldNames::merge(const sourceSet& src) {
    // An id stands under the first source, the Worlds list first, that gives
    // it a name, else under the first that lists it; its label is then that
    // source's own. Only ids listed by more than one source need looking up.
    static constexpr source order[] = {fromWorlds, fromProfile, fromUsers};
    auto best = [&](const std::string& id) {
        int first = -1;
        for (source s : order) {
            const auto& m = src[s]->byId;
            auto it = m.find(id);
            if (it == m.end()) continue;
            if (!it->second.empty()) return int(s);
            if (first < 0) first = s;
        }
        return first;
    };
    auto stands = [&](int from, const opt& o) {
        for (int s = 0; s < sourceCount; ++s)
            if (s != from && !src[s]->byId.empty() && src[s]->byId.contains(o.v)) return best(o.v) == from;
        return true;
    };
    std::size_t total = 0;
    for (const auto& n : src) total += n->own.size();
    std::vector<opt> out;
    out.reserve(total);
    std::array<std::size_t, sourceCount> at{};
    auto skip = [&](int s) {
        const auto& own = src[std::size_t(s)]->own;
        while (at[s] < own.size() && !stands(s, own[at[s]])) ++at[s];
    };
    auto head = [&](int s) -> const opt& { return src[std::size_t(s)]->own[at[s]]; };
    auto left = [&](int s) { return at[s] < src[std::size_t(s)]->own.size(); };
    for (int s = 0; s < sourceCount; ++s) skip(s);
    for (;;) {
        int pick = -1;
        for (int s = 0; s < sourceCount; ++s)
            if (left(s) && (pick < 0 || optBefore(head(s), head(pick)))) pick = s;
        if (pick < 0) break;
        out.push_back(head(pick));
        ++at[pick];
        skip(pick);
    }
    return out;
}

std::string worldNames::name(const std::string& id) const {
    const std::string* n = nameIn(src, id);
    return n ? *n : std::string();
}

bool worldNames::contains(const std::string& id) const {
    for (const auto& n : src)
        if (n->byId.contains(id)) return true;
    return false;
}

std::size_t worldNames::held() const {
    std::size_t n = 0;
    for (const auto& m : src) n += m->byId.size();
    return n;
}

}  // namespace desk
