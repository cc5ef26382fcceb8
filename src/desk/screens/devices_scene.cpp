/*
 * Lists the devices signed in to the account and opens the form that logs one off. reload fetches
 * the list on a worker and posts it back into the scene if that still exists. update only moves
 * the scroll position; draw brings it back into range before it picks the rows, so the row index
 * and the range text rely on that step coming first. The two date functions turn the server's
 * millisecond times into local text for the rows.
 */
#include "desk/screens/devices_scene.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/auth/client.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {

// Takes milliseconds since the Unix epoch and drops the part below a second. localtime_r applies
// this computer's time zone and writes into our own tm, not a shared static one.
std::tm localTm(std::int64_t unixMs) {
    std::time_t t = static_cast<std::time_t>(unixMs / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string localDate(std::int64_t unixMs) {
    const std::tm tm = localTm(unixMs);
    char buf[32];
    // tm_mon counts from 0 and tm_year from 1900, so day 5, month 2, year 125 reads "5 Mar 2025".
    // The clamp keeps the month inside the table whatever tm holds.
    std::snprintf(buf, sizeof buf, "%d %s %d", tm.tm_mday, months[std::clamp(tm.tm_mon, 0, 11)], tm.tm_year + 1900);
    return buf;
}

std::string localDateTime(std::int64_t unixMs) {
    const std::tm tm = localTm(unixMs);
    char buf[48];
    // Hour and minute are padded to two digits, as in "5 Mar 2025 09:07".
    std::snprintf(buf, sizeof buf, "%s %02d:%02d", localDate(unixMs).c_str(), tm.tm_hour, tm.tm_min);
    return buf;
}

std::shared_ptr<devicesScene> newDevicesScene(Game& g) {
    auto s = std::make_shared<devicesScene>();
    s->reload(g);
    return s;
}

// Needs a scene already owned by a shared_ptr, as newDevicesScene provides. If the page is gone
// when the answer arrives, the answer is dropped, since nothing but this page uses the list.
void devicesScene::reload(Game& g) {
    loading = true;
    const auth::Client c = g.client();
    const std::string token = g.sess.Token;
    auto post = g.poster();
    std::weak_ptr<devicesScene> self = weak_from_this();
    auto st = platform::go([=] {
        auto res = auth::Devices(c, platform::Context::background().withTimeout(30s), token);
        post([=, res = std::move(res)] {
            auto s = self.lock();
            if (!s) return;
            s->loading = false;
            if (!res) {
                s->status = "Could not load your devices: " + friendly(res.error());
                s->statusBad = true;
                return;
            }
            // A good load also removes an error left by an earlier one.
            s->list = *res;
            s->status.clear();
            s->statusBad = false;
        });
    });
    // Without a worker no callback will ever reset loading, so the failure is shown and the flag
    // cleared here.
    if (!st) {
        loading = false;
        status = "Could not load your devices: " + friendly(st.error());
        statusBad = true;
    }
}

int devicesScene::visibleRows() const { return std::min<int>(int(list.size()), 6); }

// Empty when all devices fit. With 10 devices and scroll at 4 it reads "5-10 of 10"; scroll counts
// from 0, the text from 1.
std::string devicesScene::rangeText() const {
    const int n = int(list.size()), rows = visibleRows();
    if (n <= rows) return "";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d of %d (scroll with the mouse wheel)", scroll + 1, std::min(n, scroll + rows),
                  n);
    return buf;
}

void devicesScene::update(Game& g) {
    auto& in = platform::gfx::input();
    if (in.justPressed(platform::gfx::Key::Escape)) {
        backToAccount(g);
        return;
    }
    // May go below zero or past the end for a moment; draw clamps it before use.
    scroll -= static_cast<int>(in.wheelY);
}

void devicesScene::draw(Game& g, Image& dst) {
    const int rows = visibleRows();
    // The last valid start is the one that fills the page: 10 devices with 6 rows allow 0 to 4.
    // This also covers a list that became shorter, and an empty one, where the outer max keeps the
    // upper bound at 0.
    scroll = std::clamp(scroll, 0, std::max(0, int(list.size()) - rows));
    // An empty list still gets the height of one row, where the loading or empty text stands.
    const double h = 64.0 * std::max(rows, 1) + 150 + 80;
    const double x = (g.w - 760) / 2.0, top = std::max(16.0, (g.h - h) / 2);
    fillRect(dst, x, top, 760, h, colPanel);
    strokeRect(dst, x, top, 760, h, 1, colLine);
    centredText(dst, "Your devices", x, 760, top + 22, 30, colGold);
    drawText(dst, "Devices signed in to your account. A remembered device signs in by itself for up to 30 days.",
             x + 30, top + 68, 14, colDim);
    const double listTop = top + 100;
    if (list.empty())
        drawText(dst, loading ? "Loading..." : "No devices are signed in.", x + 30, listTop, 15, colDim);
    for (int k = 0; k < rows; ++k) {
        const auth::DeviceSession& d = list[std::size_t(scroll + k)];
        const double y = listTop + 64.0 * k, bx = x + 24;
        fillRect(dst, bx, y, 712, 58, colBG);
        strokeRect(dst, bx, y, 712, 58, 1, colLine);
        // The three lines sit a little higher than a top-aligned layout would put
        // them, so the last one's descenders stay inside the box.
        drawText(dst, truncate(d.Name() + (d.Current ? "   (this device)" : ""), 62), bx + 12, y + 5, 16, colText);
        if (d.Remembered) {
            std::string state = "Remembered until " + localDate(d.Expires);
            if (d.TwoFactorKept) state += "  -  no authenticator code needed until the two-factor window closes";
            drawText(dst, truncate(state, 96), bx + 12, y + 25, 13, colGood);
        } else {
            drawText(dst, truncate("Not remembered: signs out when the program closes or the session ends", 96),
                     bx + 12, y + 25, 13, colDim);
        }
        drawText(dst, "Signed in " + localDateTime(d.Created), bx + 12, y + 41, 12, colDim);
        if (buttonColored(dst, {bx + 712 - 150, y + 12, 138, 34}, "Forget device", !loading, colButton, colButtonH)) {
            // The form copies d, so it does not depend on this list. Returning at once ends the
            // pass, so the Back button below cannot switch scenes a second time.
            g.show(forgetDeviceForm(g, d));
            return;
        }
    }
    if (auto range = rangeText(); !range.empty()) drawText(dst, range, x + 30, listTop + 64.0 * rows - 2, 12, colDim);
    if (!status.empty()) drawText(dst, truncate(status, 110), x + 30, top + h - 92, 14, statusBad ? colBad : colDim);
    if (buttonColored(dst, {x + 30, top + h - 62, 700, 42}, "Back", true, colButton, colButtonH)) backToAccount(g);
}

}  // namespace desk
