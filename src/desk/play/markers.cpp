// Troop markers: the cache of the world's answers about them, the threat scan,
// the rings and badge on the map, the marker panel and a unit's trip section.
#include "desk/play/markers.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "core/game/orders/admin.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/session.hpp"
#include "desk/ui/formats.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/app.hpp"
#include "platform/jsonrec.hpp"
#include "platform/sat.hpp"
#include "desk/ui/context.hpp"

namespace desk {

using namespace std::chrono_literals;

namespace {

// Unanswered markers are asked again after this long.
constexpr auto markerRetry = 6s;
constexpr Color threatNote{255, 112, 96, 255};

// A square test, not a circle: with r = 3 a cell 3 across and 3 down still counts. The operands
// are widened first, so the difference of two far-apart ints cannot overflow.
bool near(int x, int y, int cx, int cy, int r) {
    return std::llabs(static_cast<long long>(x) - cx) <= r && std::llabs(static_cast<long long>(y) - cy) <= r;
}

// Seconds until a server time, never below 0.
std::int64_t secondsLeft(std::int64_t atMs, std::int64_t nowMs) {
    // Rounded up, so 1200 ms left reads as 2 seconds and 0 appears only when the time has come.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(static_cast<double>(platform::satSub(atMs, nowMs)) / 1000.0)));
}

// Seconds of the frame loop's ticks at the frame drawn: the clock of the map's motion.
double markerSeconds() { return static_cast<double>(ui().tick) / platform::gfx::tickRate; }

}  // namespace

std::optional<markerInfo> decodeMarker(const nlohmann::json& data) {
    auto got = game::orders::Marker::Read(data);
    if (!got) return std::nullopt;
    return std::move(*got);
}

// The sine is shifted into 0 to 1: it starts at 0.5, peaks a quarter period in and is lowest at
// three quarters. Each call also requests a redraw, so whatever is drawn with it keeps moving. The
// period must not be 0.
double pulse(double period) {
    const double t = markerSeconds();
    platform::gfx::redrawInTicks(platform::gfx::motionTicks);
    return 0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / period);
}

// Each channel is scaled by a: 150 gives (150, 37, 28, 150). Clamping comes first, or a value
// outside 0 to 255 would wrap in the byte casts.
Color redAlpha(int a) {
    a = std::clamp(a, 0, 255);
    return Color{static_cast<std::uint8_t>(255 * a / 255), static_cast<std::uint8_t>(64 * a / 255),
                 static_cast<std::uint8_t>(48 * a / 255), static_cast<std::uint8_t>(a)};
}

// Nine dashes share the circle, 40 degrees apart, each covering 58% of its share, about 23
// degrees. A dash is five short straight strokes, so it follows the ellipse when rx and ry differ.
// The line is a ninth of rx wide, but at least 1.5.
void drawSpinRing(Image& dst, double cx, double cy, double rx, double ry, Color c) {
    const double turn = markerSeconds() * 2.2;
    platform::gfx::redrawInTicks(platform::gfx::motionTicks);
    const double width = std::max(1.5, rx / 9);
    const double step = 2 * std::numbers::pi / 9;
    for (int k = 0; k < 9; ++k) {
        const double a0 = step * k + turn, span = step * 0.58;
        double px = cx + rx * std::cos(a0), py = cy + ry * std::sin(a0);
        for (int i = 1; i <= 5; ++i) {
            const double a = a0 + span * i / 5;
            const double nx = cx + rx * std::cos(a), ny = cy + ry * std::sin(a);
            dst.strokeLine(px, py, nx, ny, width, c);
            px = nx, py = ny;
        }
    }
}

// Between the limits the badge grows with the ring: ry 12 gives 18, while ry 8 stays at 16 and ry
// 25 at 30.
double threatBadgeSize(double ry) { return std::min(30.0, std::max(16.0, 1.5 * ry)); }

int threatBadgeAlpha() { return static_cast<int>(150 + 105 * pulse(1.1)); }

// Returns at once with whatever is known, perhaps nothing, and sends a request when one is due;
// the answer reaches the entry later through answered(). Callers ask again on later frames, which
// is what retries and renews. The reference points into cache_, so copy what must outlive an
// erase.
markerState& troopMarkers::markerFor(std::int64_t id, platform::Duration maxAge) {
    if (cache_.size() >= sweepAt_) {
        // Swept only when the cache has doubled since the last sweep, so a
        // busy view pays for it once in a while, not per marker.
        const auto now = platform::steadyNow();
        // The entry being asked for is spared, and so are busy ones, whose answers still need a
        // place to land. An entry never asked about has no time and goes at once.
        std::erase_if(cache_, [&](const auto& kv) {
            const markerState& m = kv.second;
            return kv.first != id && !m.busy && (!m.at || now - *m.at > markerForget);
        });
        // With 700 entries left the next sweep waits for 1400; with 300 left it waits for
        // markersKept.
        sweepAt_ = std::max(markersKept, 2 * cache_.size());
    }
    markerState& st = cache_[id];
    // When all slots are taken the entry's time is left alone, so it stays due and a later call
    // can send its request.
    if (st.busy || busy_ >= markersInFlight) return st;
    const auto now = platform::steadyNow();
    // The age limit belongs to the caller, not the entry: an answer 10 seconds old is renewed for
    // the panel, which passes 4 seconds, but not for a ring, which passes 30.
    const bool due = !st.at || now - *st.at > (st.info ? maxAge : platform::Duration(markerRetry));
    if (!due) return st;
    // Busy, time and count are set before the send, so that even an immediate answer would find
    // its request on the books.
    st.busy = true;
    st.at = now;
    ++busy_;
    // The callback carries the id, not the reference, because the entry may be erased before the
    // answer comes.
    links_.orders.send(
        *this, game::orders::Marker{id},
        [id](troopMarkers& self, game::orders::Answered<markerInfo> info) { self.answered(id, std::move(info)); },
        game::orders::Quietly());
    return st;
}

void troopMarkers::answered(std::int64_t id, game::orders::Answered<markerInfo> info) {
    // The slot is freed before the lookup, otherwise an erased entry would hold it for good. The
    // floor of 0 covers a call that no request preceded.
    busy_ = std::max(0, busy_ - 1);
    // The entry is gone when the troop was made to arrive meanwhile.
    auto it = cache_.find(id);
    if (it == cache_.end()) return;
    it->second.busy = false;
    it->second.at = platform::steadyNow();
    // A failure keeps the older answer but still renews the time, so the next request waits out
    // the caller's maxAge, or 6 seconds if there was never an answer.
    if (info) it->second.info = std::move(*info);
}

// Own markers need no request. Any other counts as unfriendly until its answer arrives, so its
// ring starts orange and may turn green.
bool troopMarkers::markerFriendly(const game::Entity& e) {
    if (e.Owner == links_.session->myID()) return true;
    const markerState& st = markerFor(e.ID, 30s);
    return st.info && st.info->friendly();
}

void troopMarkers::updateThreats() {
    const auto now = platform::steadyNow();
    if (threatAt_ && now - *threatAt_ < 500ms) return;
    // Stamped before the checks below, so a scan that finds no player or catalog also waits half a
    // second, and the previous threats stay in place.
    threatAt_ = now;
    playSession& session = *links_.session;
    auto p = session.player();
    if (!p || !session.catalog()) return;
    const int r = session.catalog()->Book.Castle.Radius;
    std::set<std::int64_t> marks;
    std::set<int> castles;
    // Runs under the map's read lock: only the cache and the order pipeline are touched.
    session.map().Each([&](const game::Entity& e) {
        if (e.Class != "reservation" || e.Owner == p->ID) return;
        for (std::size_t i = 0; i < p->Castles.size(); ++i) {
            // No break after a hit: a marker near two castles puts both under threat.
            if (!near(e.X, e.Y, p->Castles[i].X, p->Castles[i].Y, r)) continue;
            const markerState& st = markerFor(e.ID, 30s);
            // A marker without an answer is not yet a threat; the request just made lets a later
            // scan count it.
            if (st.info && st.info->Tier == "other") {
                marks.insert(e.ID);
                castles.insert(static_cast<int>(i));
            }
        }
    });
    // Both sets are replaced whole, so a marker that has gone drops out. The castle indexes fit
    // the player's castle list as it was in this scan.
    threatMarkers_ = std::move(marks);
    threatCastles_ = std::move(castles);
}

void troopMarkers::drawUnitRing(Image& dst, double x, double y, double rx, double ry) {
    drawSpinRing(dst, x, y, rx, ry, colRing);
}

void troopMarkers::drawMarker(Image& dst, const game::Entity& e, double x, double y, double rx, double ry) {
    drawSpinRing(dst, x, y, rx, ry, markerFriendly(e) ? colGreen : colOrange);
    if (!markerThreat(e)) return;
    // The badge is centred on the marker's point: with s = 18 its dark plate runs from 9 above to
    // 9 below.
    const double s = threatBadgeSize(ry), top = y - s / 2;
    fillRect(dst, x - 0.37 * s, top, 0.74 * s, s, Color{0, 0, 0, 176});
    drawText(dst, "!", x - 0.17 * s, top + 0.03 * s, 0.87 * s, redAlpha(threatBadgeAlpha()));
}

void troopMarkers::drawMarkers(Image& dst, const std::vector<game::Entity>& marks,
                            const std::function<std::pair<double, double>(int, int)>& at, double rx, double ry) {
    for (const auto& e : marks) {
        auto [sx, sy] = at(e.X, e.Y);
        drawMarker(dst, e, sx, sy, rx, ry);
    }
}

// The destination cell may hold other entities, so class and owner are both matched; the first
// match is returned, and a unit standing still has none.
std::optional<game::Entity> troopMarkers::markerOf(const game::Entity& unit) const {
    if (!unit.Move) return std::nullopt;
    for (const auto& e : links_.session->map().At(unit.Move->ToX, unit.Move->ToY))
        if (e.Class == "reservation" && e.Owner == unit.Owner) return e;
    return std::nullopt;
}

void troopMarkers::unitTrip(panel& p, const game::Entity& unit) {
    if (!unit.Move) return;
    const game::Move mv = *unit.Move;
    p.heading("On its way");
    char line[96];
    std::snprintf(line, sizeof line, "Going to %d, %d", mv.ToX, mv.ToY);
    if (p.link(line)) links_.cam->centreOn(mv.ToX, mv.ToY);
    bool known = p.me && unit.Owner == p.me->ID;
    // The arrival time is shown for the player's own unit, a friendly marker or a super admin. For
    // another's unit the marker's answer decides, so the line may appear some frames later.
    if (!known)
        if (auto mk = markerOf(unit)) {
            const markerState& st = markerFor(mk->ID, 10s);
            known = st.info && st.info->friendly();
        }
    const bool super = links_.superAdmin && links_.superAdmin();
    if (known || super)
        p.kv(nullptr, std::nullopt, "Arrives in",
             durationText(secondsLeft(mv.ArrivesAt, links_.session->map().ServerNow())), colText);
    // The order of the test matters: noteBtn is reached only for a super admin, so nobody else
    // gets the button.
    if (super && p.noteBtn("", colText, "Arrive now")) links_.arriveNow(unit);
}

void troopMarkers::drawMarkerPanel(Image& dst, double x, double y, double windowH, const game::Entity& marker) {
    playSession& session = *links_.session;
    auto me = session.player();
    if (!me) return;
    drawText(dst, "Troops on their way", x + 18, y, 20, colGold);
    char line[160];
    std::snprintf(line, sizeof line, "Destination  %d, %d", marker.X, marker.Y);
    drawText(dst, line, x + 18, y + 28, 13, colDim);
    // The body starts 56 below y and stops 44 above the window's bottom: y = 100 in a window 700
    // high leaves 500. A very low window gives 0, not a negative height.
    const rect body{x, y + 56, 310, std::max(0.0, windowH - 44 - (y + 56))};
    panel p = links_.sidePanel(dst, body, *me);
    const markerState& st = markerFor(marker.ID, 4s);
    if (!st.info) {
        p.note("Reading what is known about them...", colDim);
        return;
    }
    // A copy: a click below may drop the cache entry.
    const markerInfo info = *st.info;
    if (marker.Owner == me->ID || info.Tier == "own") p.note("Yours, or your empire's.", colGood);
    else if (info.Tier == "ally") p.note("An ally's troops.", colGood);
    else p.note("Not friendly.", colBad);
    if (markerThreat(marker)) p.note("They are coming into the area of one of your castles.", threatNote);
    p.gap(4);
    std::string owner = info.Owner.Handle;
    if (info.Empire) owner += " [" + info.Empire->Tag + "]";
    p.kv(nullptr, std::nullopt, "Owner", owner, colText);
    p.kv(nullptr, std::nullopt, "Arrives in", durationText(secondsLeft(info.ArrivesAt, session.map().ServerNow())),
         colText);
    if (info.Unit) {
        std::snprintf(line, sizeof line, "%s, %lld / %lld hp", info.Unit->Name.c_str(),
                      static_cast<long long>(info.Unit->HP), static_cast<long long>(info.Unit->MaxHP));
        p.kv(nullptr, std::nullopt, "Unit", line, colText);
    }
    if (info.PercentDone) p.kv(nullptr, std::nullopt, "Travelled", std::to_string(*info.PercentDone) + "%", colText);
    if (info.From) {
        std::snprintf(line, sizeof line, "Coming from %d, %d  (jump to the troop)", info.From->X, info.From->Y);
        if (p.link(line)) {
            // A troop still on the map is selected and shown where it is now; otherwise the view
            // goes to the place it came from.
            if (info.Unit)
                if (auto u = session.map().Get(info.Unit->ID)) {
                    links_.cam->select(u->ID);
                    links_.cam->clearCell();
                    links_.cam->centreOn(u->X, u->Y);
                    // The selection has just changed, so the rest of this marker's panel is
                    // skipped for this frame.
                    return;
                }
            links_.cam->centreOn(info.From->X, info.From->Y);
        }
    }
    if (links_.superAdmin && links_.superAdmin() && p.noteBtn("", colText, "Arrive now")) finishMarker(marker);
}

void troopMarkers::finishMarker(const game::Entity& marker) {
    const std::int64_t id = marker.ID;
    links_.orders.send(
        *this, game::orders::AdminFinish{id, "move", std::nullopt},
        [id](troopMarkers& self, game::orders::Answered<game::orders::Done> done) {
            // The order is sent quietly, so the refusal is put into words here.
            if (!done) {
                if (self.links_.sayBad) self.links_.sayBad(done.error().Sentence());
                return;
            }
            // Dropping the entry discards the old answer; should the marker be asked about again,
            // it starts from an empty entry.
            self.cache_.erase(id);
            if (self.links_.say) self.links_.say("They arrive.");
        },
        game::orders::Quietly());
}

}  // namespace desk
