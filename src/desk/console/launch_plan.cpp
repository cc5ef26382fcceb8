/*
 * Turns a world's launch plan into numbered steps and a command, drawn in a pane or written to a
 * text file. A click in drawPlan passes the same plan and key to saveLaunchPlan, which settles the
 * file name before it touches the folder, then writes what launchPlanText returns. Both outputs
 * number their steps through planStep, so screen and file agree.
 */
#include "desk/console/launch_plan.hpp"

#include <cstdio>

#include "core/auth/device.hpp"
#include "desk/console/admin_scene.hpp"
#include "platform/files.hpp"

namespace desk {

namespace {
std::string planStep(std::size_t n, const json& step) {
    return std::to_string(n) + ". " + js(step);
}
}  // namespace

std::string launchPlanText(const json& plan, const std::string& key) {
    std::string out;
    if (!key.empty()) out += "WORLD KEY (shown once): " + key + "\nPut it in " + js(plan, "key_file") + "\n\n";
    out += "Steps:\n";
    std::size_t n = 0;
    for (const auto& step : ja(plan, "steps")) out += planStep(++n, step) + "\n";
    out += "\nCommand:\n" + js(plan, "command") + "\n";
    return out;
}

// The explicit length 4 keeps the NUL in the set of refused characters; a plain literal would end
// before it. The id "ab" gives "world-ab-launch.txt", while "a/b" is an error that quotes at most
// 80 bytes of the id.
platform::Expect<std::string> launchPlanName(const std::string& world) {
    // The id comes from the server: it must stay one plain name inside the state folder.
    if (world.empty() || world.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos ||
        world.find("..") != std::string::npos)
        return platform::fail("the world id " + world.substr(0, 80) + " cannot be a file name");
    return "world-" + world + "-launch.txt";
}

platform::Expect<std::string> saveLaunchPlan(const std::string& stateDir, const std::string& world, const json& plan,
                                             const std::string& key) {
    QV_TRY(auto name, launchPlanName(world));
    // A folder that cannot be made shows up as the write's failure.
    (void)auth::MakeStateDir(stateDir);
    // Built from what StateDir returns, not from the raw argument, which may be empty.
    const std::string path = auth::StateDir(stateDir) + "/" + name;
    QV_TRY_STATUS(platform::writeFileAtomic(path, launchPlanText(plan, key)));
    return path;
}

void drawPlan(adminScene& s, pane& p, const json& plan, const std::string& key, const std::string& world) {
    if (!key.empty()) {
        p.bad("The world key. It is shown ONCE: save it now. Put it in " + js(plan, "key_file") +
              " on the host (one line, nothing else). If it is lost, a new key has to be made.");
        p.body(key);
    }
    p.h3("Steps");
    std::size_t n = 0;
    for (const auto& step : ja(plan, "steps")) p.body(planStep(++n, step));
    p.h3("Command");
    p.text(js(plan, "command"), 13, colGold);
    std::string dirs;
    for (const auto& d : ja(plan, "dirs")) dirs += (dirs.empty() ? "" : ", ") + js(d);
    p.text("Who may join: " + js(plan, "access") + ". The program is " + js(plan, "program") +
               "; folders it keeps its data in: " + dirs + ".",
           13, colDim);
    // The key goes along, so a plan drawn with one saves it in the file too.
    if (p.button("Save to a file", true, "good")) {
        auto path = saveLaunchPlan(s.g.cfg.StateDir, world, plan, key);
        if (!path) s.setStatus("Could not save the file: " + path.error().text(), true);
        else s.setStatus("Saved to " + *path, false);
    }
}

}  // namespace desk
