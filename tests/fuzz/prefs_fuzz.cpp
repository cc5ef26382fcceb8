// The settings file: "settings.json" as read back from the state folder,
// then written and read once more. What was read must survive its own
// writing unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "desk/prefs.hpp"
#include "fuzz_util.hpp"
#include "platform/files.hpp"

namespace {

const std::string& folder() { return fuzz::scratchFolder(); }

bool same(const desk::prefs& a, const desk::prefs& b) {
    return a.View == b.View && a.FullVision == b.FullVision && a.PanelLeft == b.PanelLeft &&
           a.WelcomeSeen == b.WelcomeSeen && a.ResNoticeOff == b.ResNoticeOff && a.NotifyOff == b.NotifyOff;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A broken file is set aside under a new name: each run starts from an empty folder.
    for (const auto& f : std::filesystem::directory_iterator(folder())) std::filesystem::remove_all(f.path());
    const std::string path = desk::prefsPath(folder());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !platform::writeAll(fd, std::string_view(reinterpret_cast<const char*>(data), size)))
        fuzz::broken("cannot write the settings file");
    ::close(fd);
    auto first = desk::loadPrefs(folder());
    if (first.View != "standard" && first.View != "isometric") fuzz::broken("a view that is not offered");
    first.save(folder());
    auto again = desk::loadPrefs(folder());
    if (!same(first, again)) fuzz::broken("the settings changed on their way through the file");
    return 0;
}
