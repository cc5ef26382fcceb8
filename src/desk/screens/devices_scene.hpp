// The devices screen ("Your devices"): the account's signed-in sessions, as the
// login server keeps them, each of which can be forgotten (logged off).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/auth/device.hpp"
#include "desk/game.hpp"

namespace desk {

class devicesScene final : public scene, public std::enable_shared_from_this<devicesScene> {
public:
    bool loading = false;
    std::vector<auth::DeviceSession> list;
    std::string status;
    bool statusBad = false;
    int scroll = 0;

    void reload(Game& g);
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    // Rows shown at once: the number of devices, at most 6.
    int visibleRows() const;
    // The range line ("1-6 of 9 (scroll with the mouse wheel)"), empty when every device shows.
    std::string rangeText() const;
};

std::shared_ptr<devicesScene> newDevicesScene(Game& g);

// A Unix millisecond time in local time: "5 Mar 2026", and with the time "5 Mar 2026 09:07".
std::string localDate(std::int64_t unixMs);
std::string localDateTime(std::int64_t unixMs);

}  // namespace desk
