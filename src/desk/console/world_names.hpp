#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desk/ui/kit.hpp"

namespace desk {

// The world names the console knows, by the answer they came from: each
// source's next answer replaces its own names, so the table holds what the
// login server says now rather than every id it ever listed. The World
// filter's options are sorted when a source's names change, not per frame;
// a long source is read, sorted and merged on its request's task (prepare),
// so the frame that takes it only swaps it in.
class worldNames {
public:
    enum source { fromUsers, fromProfile, fromWorlds, sourceCount };
    using table = std::map<std::string, std::string>;
    // One source's names and its ids sorted by their own label (the name,
    // else the id), then id. Never changed once made, so a request's task may
    // read the ones held when it went.
    struct sourceNames {
        table byId;
        std::vector<opt> own;
    };
    using sourceSet = std::array<std::shared_ptr<const sourceNames>, sourceCount>;
    // A source's answer made ready: its names, the options merged with the
    // other sources as they were held (against), and whether the names are
    // those held already.
    struct prepared {
        std::shared_ptr<const sourceNames> fresh;
        std::vector<opt> merged;
        sourceSet against;
        bool same = false;
    };
    // Off the frame loop: the answer of source from, against what was held
    // when its request went (sources()).
    static prepared prepare(source from, table fresh, sourceSet against);
    // What every source holds now.
    const sourceSet& sources() const { return src; }
    void replace(source from, table fresh);
    // Takes from p what it installs; what is left stays with the caller (to
    // be let go of aside).
    void replace(source from, prepared& p);
    // The name of a world, or "" when no answer gave one.
    std::string name(const std::string& id) const;
    // Whether any answer listed the world.
    bool contains(const std::string& id) const;
    // Every known world id with its label (the name, else the id), sorted by label.
    const std::vector<opt>& options() const { return sorted; }
    // Names held across the sources.
    std::size_t held() const;
    std::uint64_t sorts = 0;  // times the options were sorted

private:
    // The sources' sorted lists merged, each id once under its label.
    static std::vector<opt> merge(const sourceSet& from);
    sourceSet src{std::make_shared<const sourceNames>(), std::make_shared<const sourceNames>(), std::make_shared<const sourceNames>()};
    std::vector<opt> sorted;
};

}  // namespace desk
