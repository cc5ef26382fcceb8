// The editor of a world's access stages: an ordered list of stages (a
// minimum premium level for a number of hours) and an end level. Its widget
// states live in the kit under its prefix; the stage list is the truth and is
// written back to the widgets whenever it changes shape.
#pragma once
#include <string>
#include <vector>

#include "desk/ui/formats.hpp"

namespace desk {

class pane;

struct accPhase {
    std::string level;  // "1" to "10" normally
    std::string hours;  // as typed, trimmed
    int hoursInt() const;
};

struct accessEditor {
    std::string prefix;
    std::string level = "0";  // "0" everyone, "1".."10" premium N and up
    std::vector<accPhase> phases;
    std::string endLbl;

    // Loads a policy as the login server sends it.
    void set(std::int64_t end, const json& stages);
    void push();
    void draw(pane& p);
    int levelInt() const;
    std::string words() const;
    json policy() const;
    std::string schedule() const;
};

accessEditor newAccessEditor(std::string prefix);

}  // namespace desk
