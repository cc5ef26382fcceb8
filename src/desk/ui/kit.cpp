// The kit's state: fields by id, focus and Tab order, Enter, the wrap cache.
#include "desk/ui/kit.hpp"
#include "desk/ui/drawn_buttons.hpp"
#include "desk/ui/kit_wraps.hpp"

#include <algorithm>
#include <list>

#include "desk/ui/context.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace {

std::size_t hashKey(std::string_view s, double size, int w) {
    std::size_t h = std::hash<std::string_view>{}(s);
    h ^= std::hash<double>{}(size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(w) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

std::size_t wrapKeyHash::operator()(const wrapKey& k) const { return hashKey(k.s, k.size, k.w); }
std::size_t wrapKeyHash::operator()(const wrapKeyView& k) const { return hashKey(k.s, k.size, k.w); }

namespace {

// What a kept wrap holds: the map's node, the text and the lines.
std::size_t wrapBytesOf(const wrapKey& k, const std::vector<std::string>& lines) {
    constexpr std::size_t smallText = 15;  // kept inside the string itself
    auto text = [&](const std::string& t) { return t.capacity() > smallText ? t.capacity() + 1 : 0; };
    std::size_t b = sizeof(std::pair<const wrapKey, wrapLines>) + 8 * sizeof(void*) + text(k.s);
    b += lines.capacity() * sizeof(std::string);
    for (const auto& l : lines) b += text(l);
    return b;
}

// Drops the wraps used longest ago until a quarter of the budget is spare,
// never one of this frame's unless this frame alone needs more than the budget
// (then all go: the old wraps would only come back to be dropped again).
void fitWraps() {
    auto& w = ui().kit.wrap;
    if (!w.bytes.over(0)) return;
    using entry = decltype(w.texts)::iterator;
    std::vector<std::pair<std::uint64_t, entry>> old;
    old.reserve(w.texts.size());
    for (auto it = w.texts.begin(); it != w.texts.end(); ++it)
        if (it->second.frame != w.frame) old.emplace_back(it->second.frame, it);
    std::sort(old.begin(), old.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    const std::size_t target = platform::gfx::budget::limit(platform::gfx::budget::Cache::KitWraps) * 3 / 4;
    for (auto& [f, it] : old) {
        if (w.bytes.bytes() <= target) break;
        w.bytes.drop(it->second.bytes);
        w.texts.erase(it);
    }
    if (w.bytes.over(0)) forgetWraps();
}

}  // namespace

namespace {
// The few wraps too large for the budget (a text of megabytes from a server),
// kept apart, the one used longest ago giving way: in the budget each would
// push out every other wrap and be made again every frame.
struct largeWrap {
    wrapKey key;
    wrapLines kept;
};
std::list<largeWrap>& largeWraps() {
    static std::list<largeWrap> held;  // a list: what a caller holds stays put
    return held;
}
constexpr std::size_t largeWrapsKept = 4;
}  // namespace

void forgetWraps() {
    auto& w = ui().kit.wrap;
    w.texts.clear();
    w.bytes.clear();
    largeWraps().clear();
}

const std::vector<std::string>& wrapCached(std::string_view s, double size, double w) {
    int wi = int(w);
    auto& store = ui().kit.wrap;
    const std::size_t large = platform::gfx::budget::limit(platform::gfx::budget::Cache::KitWraps) / 4;
    if (s.size() > large / 2) {
        auto& held = largeWraps();
        for (auto& l : held)
            if (l.key.w == wi && l.key.size == size && l.key.s == s) {
                l.kept.frame = store.frame;
                return l.kept.lines;
            }
        wrapKey key{std::string(s), size, wi};
        wrapLines kept{wrap(s, size, w)};
        kept.frame = store.frame;
        if (held.size() >= largeWrapsKept)
            held.erase(std::min_element(held.begin(), held.end(), [](const largeWrap& a, const largeWrap& b) {
                return a.kept.frame < b.kept.frame;
            }));
        held.push_back({std::move(key), std::move(kept)});
        return held.back().kept.lines;
    }
    auto it = store.texts.find(wrapKeyView{s, size, wi});
    if (it == store.texts.end()) {
        wrapKey key{std::string(s), size, wi};
        wrapLines kept{wrap(s, size, w)};
        kept.bytes = wrapBytesOf(key, kept.lines);
        store.bytes.add(kept.bytes);
        it = store.texts.emplace(std::move(key), std::move(kept)).first;
    }
    it->second.frame = store.frame;
    return it->second.lines;
}

bool blinkAt(std::uint64_t tick) {
    platform::gfx::redrawInTicks(std::int64_t(caretTicks - tick % caretTicks));
    return (tick / caretTicks) % 2 == 0;
}

bool blinkOn() { return blinkAt(ui().tick); }

desk::field& kitState::fieldOf(std::string_view id, int max) {
    auto it = fields.find(id);
    if (it != fields.end()) return it->second;
    desk::field f;
    f.max = max;
    return fields.emplace(std::string(id), std::move(f)).first->second;
}

desk::field& kitState::field(std::string_view id, std::string_view label, int max) {
    auto& f = fieldOf(id, max);
    if (f.label != label) f.label = label;
    return f;
}

void kitState::setValue(std::string_view id, std::string_view v) { fieldOf(id, 0).value = v; }

std::string kitState::value(std::string_view id) const {
    auto it = fields.find(id);
    return it == fields.end() ? std::string() : trimSpace(it->second.value);
}

// A dialog has the keys from the moment it opens, later in the tick too.
bool kitState::submitted(std::string_view id) const { return !modal && !enterID.empty() && enterID == id; }

void kitState::focusOn(std::string_view id) {
    auto& f = fieldOf(id, 0);
    focus = id;
    f.ed.sync(f.value);
    f.ed.anchor = 0;
    f.ed.caret = int(platform::utf8::count(f.value));
}

scrollState& kitState::scroll(std::string_view id) {
    auto it = scrolls.find(id);
    if (it != scrolls.end()) return it->second;
    return scrolls.emplace(std::string(id), scrollState{}).first->second;
}

void kitState::resetScroll(std::string_view id) { scroll(id).y = 0; }

void kitState::setCheck(std::string_view id, bool v) {
    auto it = checks.find(id);
    if (it != checks.end()) it->second = v;
    else checks.emplace(std::string(id), v);
}

std::string kitState::choice(std::string_view id) const {
    auto it = sel.find(id);
    return it == sel.end() ? std::string() : it->second;
}

void kitState::setChoice(std::string_view id, std::string_view v) {
    auto it = sel.find(id);
    if (it != sel.end()) it->second = v;
    else sel.emplace(std::string(id), std::string(v));
}

void kitState::insertAtCaret(std::string_view id, std::string_view text) {
    auto it = fields.find(id);
    if (it == fields.end()) return;
    auto& f = it->second;
    f.ed.sync(f.value);
    f.ed.insert(f.value, platform::utf8::decode(text), f.max);
    f.ed.remember(f.value);
    focus = id;
}

void kitState::update() {
    enterID.clear();
    if (modal) {
        modal->update();  // may close the dialog: touch nothing of it after this
    } else if (auto it = focus.empty() ? fields.end() : fields.find(focus); it != fields.end()) {
        auto& f = it->second;
        f.focused = true;
        f.update();
        if (!skipTab && keyOnce(Key::Tab) && lastOrder.size() >= 2) {
            std::size_t n = lastOrder.size(), pos = n;
            for (std::size_t i = n; i-- > 0;)
                if (lastOrder[i] == focus) {
                    pos = i;
                    break;
                }
            if (pos < n) {
                std::size_t next = shiftDown() ? (pos + n - 1) % n : (pos + 1) % n;
                std::string id = lastOrder[next];
                focusOn(id);
            }
        }
        if (keyOnce(Key::Enter) || keyOnce(Key::NumpadEnter)) enterID = focus;
    }
    skipTab = false;
}

void kitState::endFrame() {
    if (clickAt() && !consumed && !modal) focus.clear();
    consumed = false;
    lastOrder.swap(order);
    order.clear();
    fitWraps();
    if (measures) fitTableMeasures(*measures, wrap.frame);
    ++wrap.frame;
}

}  // namespace desk
