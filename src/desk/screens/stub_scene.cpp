/*
 * Shows a titled panel with wrapped text, and returns to a new home screen on Escape or Back.
 * Escape is read in update(), while the button is both drawn and tested in draw(), so a scene
 * change can start from either.
 */
#include "desk/screens/stub_scene.hpp"

#include "desk/chain.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/version.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

namespace {

class stubScene final : public scene {
public:
    stubScene(std::string t, std::string x) : title(std::move(t)), text(std::move(x)) {}
    std::string title, text;

    void update(Game& g) override {
        if (platform::gfx::input().justPressed(platform::gfx::Key::Escape)) g.show(newHomeScene(g));
    }
    void draw(Game& g, Image& dst) override {
        const double x = (g.w - 520) / 2.0, y = (g.h - 240) / 2.0;
        fillRect(dst, x, y, 520, 240, colPanel);
        strokeRect(dst, x, y, 520, 240, 1, colLine);
        centredText(dst, title, x, 520, y + 28, 30, colGold);
        double ly = y + 96;
        // The text is not cut: lines start at 96 and step by 20, so three of them stay clear of
        // the button at 170.
        for (const auto& l : wrap(text, 15, 460)) {
            drawText(dst, l, x + 30, ly, 15, colText);
            ly += 20;
        }
        if (button(dst, {x + 30, y + 170, 460, 46}, "Back", true)) g.show(newHomeScene(g));
        drawText(dst, versionText(), 14, g.h - 26, 12, colDim);
    }
};

}  // namespace

scenePtr newStubScene(Game&, std::string title, std::string text) {
    return std::make_shared<stubScene>(std::move(title), std::move(text));
}

}  // namespace desk
