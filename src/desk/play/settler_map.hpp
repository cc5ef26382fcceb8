// The settler zone map's window: open while the player chooses where a
// waiting settler goes.
#pragma once
#include <functional>
#include <optional>

#include "desk/play/settlers.hpp"

namespace desk {

class settlerMapWindow {
public:
    void open(settlerMap m) { open_ = std::move(m); }
    bool isOpen() const { return open_.has_value(); }
    // The open map, or null.
    settlerMap* shown() { return open_ ? &*open_ : nullptr; }
    const settlerMap* shown() const { return open_ ? &*open_ : nullptr; }
    void close() { open_.reset(); }
    // The window over the map area m.
    static rect box(const rect& m);
    // Escape closes it; a dialog over it keeps its keys.
    bool update(bool dialogOpen);
    // free: no dialog covers it, so its zones and buttons take clicks;
    // onSend runs when the player sends the settler to the chosen zone.
    void draw(Image& dst, const rect& mapArea, bool free,
              const std::function<void(const game::Entity& castle, const game::SettlerZone& zone)>& onSend);

private:
    std::optional<settlerMap> open_;
};

}  // namespace desk
