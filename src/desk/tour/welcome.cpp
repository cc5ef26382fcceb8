// The tour and the welcome message: a player's popup pictured and closed with
// OK; a world admin writes the message with a picture dropped on the window,
// pictures the editor and the preview, and saves it.
#include <memory>
#include <string>

#include "desk/play/play_scene.hpp"
#include "desk/tour/tour.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/input.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

bool autoRun::welcomePopupTour(Game& g, playScene& s) {
    if (!desk::playPeek::welcome(s)->state().show || desk::playPeek::welcome(s)->state().preview) return false;
    if (once("welcome_popup")) tourLog("the welcome message is shown");
    // The map under it is pictured too: its steps count from the map's
    // arrival (or from the popup, when that comes later), as the road's do.
    // A map that never comes is the road's failure to report.
    if (desk::playPeek::session(s)->map().Len() == 0) return wait <= tourPatience;
    const int step = loadedStep();
    if (once("welcome_counted")) welcomeAt = step;
    // Time for its picture to arrive.
    if (step - welcomeAt == 30) g.shot("03b_welcome.png");
    // Closed with Enter, as OK does.
    if (step - welcomeAt >= 34 && once("welcome_ok")) tap(platform::gfx::Key::Enter);
    return true;
}

bool autoRun::welcomeEditTour(Game& g, playScene& s, int step) {
    if (!desk::playPeek::welcome(s)->worldAdmin()) return true;
    if (once("wel_open")) {
        tourLog("a world admin: writing the welcome message");
        closeDialog();
        closeSocial();
        // The side panel offers the editor while nothing is selected.
        selectNothing();
        then("the welcome editor opened", [this](Game&) { return clickButton("Edit welcome message"); });
        retype("Welcome to the Local World!\n\nThe harbour opens at dawn; trade wood for iron at "
               "{12,9} and say hello in the [chat](app:chat).");
        welcomeAt = step;
    }
    // Its steps count from the editor's opening.
    if (desk::playPeek::welcome(s)->state().editing && once("wel_editing")) welcomeAt = step;
    if (!flags.contains("wel_editing")) return step > welcomeAt + 400;
    if (step > welcomeAt + 20 && once("wel_drop")) {
        // A picture dropped on the window, as a file manager drops it.
        Image pic(240, 120);
        for (int y = 0; y < 120; y += 4)
            fillRect(pic, 0, y, 240, 4, Color{std::uint8_t(40 + y), std::uint8_t(110 + y / 2), std::uint8_t(200 - y), 255});
        fillRect(pic, 0, 84, 240, 36, Color{46, 86, 140, 255});
        fillRect(pic, 96, 52, 48, 34, Color{120, 84, 52, 255});
        const std::string path = dir + "/harbour.png";
        if (auto st = platform::gfx::savePNG(pic, path, true); !st) tourLog("no picture to drop: " + st.error().text());
        then("a picture dropped on the editor", [path](Game& g) {
            auto p = std::dynamic_pointer_cast<playScene>(g.scene);
            if (p && !desk::playPeek::welcome(*p)->state().editing) return false;
            auto& in = platform::gfx::input();
            in.queue(platform::gfx::InputEvent::dropBegin());
            in.queue(platform::gfx::InputEvent::drop(path));
            in.queue(platform::gfx::InputEvent::dropEnd());
            return true;
        });
    }
    if (step > welcomeAt + 80 && once("wel_editor_shot")) {
        tourLog("picture panel: " + quotedText(desk::playPeek::welcome(s)->state().picMsg) + ", " + std::to_string(desk::playPeek::welcome(s)->state().pics.pics.size()) +
                " pictures");
        g.shot("14_welcome_editor.png");
    }
    if (step > welcomeAt + 84 && once("wel_preview"))
        then("the preview", [this](Game&) { return clickButton("Preview"); });
    if (step > welcomeAt + 110 && once("wel_preview_shot")) g.shot("15_welcome_preview.png");
    if (step > welcomeAt + 114 && once("wel_save")) {
        then("the preview closed", [this](Game&) { return clickButton("Close preview"); });
        then("the message saved", [this](Game&) { return clickButton("Save"); });
    }
    if (flags.contains("wel_save") && !desk::playPeek::welcome(s)->state().editing && once("wel_saved")) tourLog("welcome message saved");
    return flags.contains("wel_saved") || step > welcomeAt + 400;
}

}  // namespace desk
