// The world's welcome message: the popup a player sees on entering, the world
// admin's editor and its picture panel. The layer owns its state
// (welcomeState) and reaches the screen only through welcomePort.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/answers.hpp"
#include "core/game/conn.hpp"
#include "core/game/orders/order.hpp"
#include "core/game/result.hpp"
#include "core/game/worlds.hpp"
#include "desk/social/rest.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/rich.hpp"
#include "platform/context.hpp"

namespace auth {
struct Account;
}

namespace desk {

class Game;
struct textArea;
struct prefs;

// The message's limits: runes (the text area stops there) and lines (the counter turns red past them).
inline constexpr int welcomeMaxRunes = 4000;
inline constexpr int welcomeMaxLines = 80;
// The largest picture uploaded, and the upload's own time limit.
inline constexpr std::size_t picUploadMax = 524288;
inline constexpr auto picUploadLimit = std::chrono::seconds(60);
// Uploads out at once; the rest wait their turn, so a folder of pictures
// dropped at once holds a few tasks and a few files' bytes, not one of each.
inline constexpr int picUploadsAtOnce = 3;
// The picture panel's path field and its limit.
inline constexpr std::string_view welPathID = "wel.path";
inline constexpr int welPathMax = 300;

// One picture of the world's store as the list answer gives it.
struct picRow {
    std::string id;  // eight lower-case hexadecimal digits
    bool inUse = false;
    std::int64_t w = 0, h = 0, size = 0;
};
// The list answer: the pictures with a well-formed id, in the answer's order,
// and the store's use and room in bytes.
struct picList {
    std::vector<picRow> pics;
    std::int64_t bytes = 0, max = 0;
};

// A picture waiting to go up: the name the player knows it by, and its bytes,
// or the path they are read from when its turn comes.
struct picUpload {
    std::string name;
    std::string path;
    std::string bytes;
    std::string fromField;  // the path field's text that asked for it
};
// What one drop, or one typed path, came to, with whatever joined it while
// its uploads were still out: the files added, and each file not added with
// the sentence why, in the order they ended.
struct picTally {
    std::vector<std::string> added;
    std::vector<std::pair<std::string, std::string>> failed;
};
// The panel's status for a tally with n uploads still waiting or out: what is
// under way, what was added, and every file not added by its name; "Added."
// alone once every file asked for is in.
std::string picTallyLine(const picTally& t, std::size_t n);

// The welcome layer's state, held by the play screen for one visit.
struct welcomeState {
    // Asking: sent during this visit; the connection it went out on while its answer failed.
    bool asked = false, askFailed = false;
    game::Conn askedOn;
    std::optional<game::Welcome> doc;  // the last message received
    bool show = false, preview = false;  // the popup, and whether it shows the editor's text
    std::string text;                    // what the popup shows
    double scroll = 0;
    // The popup's rich text: parsed from richText, laid out for richW and the picture cache's richVer.
    std::string richText;
    std::vector<richLine> rich;
    std::vector<richBlock> richBlocks;
    double richW = -1, richTotal = 0;
    std::int64_t richVer = -1;
    // The editor: open, its text area, its error line, a save waiting. Each
    // opening and closing drops the editor's slot; its requests hold tickets
    // joined to it, so late answers know their editor.
    bool editing = false;
    std::shared_ptr<textArea> edit;
    std::string editErr;
    // A save is out: Save waits for its answer, across a reopen of the editor too.
    bool saving = false;
    std::string openedWith;  // the text the editor opened with
    latestSlot editor;
    // The picture panel.
    picList pics;
    bool picsLoaded = false, picsBusy = false;
    std::string picMsg;
    bool picBad = false;
    bool pathBusy = false;  // the picture named in the path field is on its way up
    std::deque<picUpload> picQueue;  // waiting their turn
    int picsOut = 0;                 // started and not yet answered
    picTally picDone;
    std::optional<std::uint64_t> picDrop;  // the drop the last dropped files came from
    // List reads, for every editor of the visit: the newest one's answer is
    // the list, and picsBusy lasts until it comes.
    latestSlot lists;
    // A delete or a sweep is out: the delete buttons are off. going: the
    // pictures whose delete is at the world, or may still reach it (it ended
    // without the world's answer), whose Insert is off. Both last as long as
    // the deletes, across a closing and a new opening of the editor.
    bool deleting = false;
    std::vector<std::string> going;
};

// What the layer needs of the play screen.
class welcomePort {
public:
    virtual ~welcomePort() = default;
    // Sends an order; done runs on the frame loop while the screen lives.
    virtual void command(std::string op, game::Fields fields, std::function<void(const game::Result&)> done) = 0;
    // Calls the world's HTTP interface; done runs on the frame loop while the screen lives.
    virtual void rest(std::string method, std::string path, std::optional<nlohmann::json> body, restDone done) = 0;
    virtual void say(std::string text) = 0;
    virtual void sayBad(std::string text) = 0;
    virtual void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) = 0;
    // The connection to the world now; none while it is down.
    virtual game::Conn connection() const = 0;
    // The world's bearer token for this visit.
    virtual std::string bearer() const = 0;
    // Starts work on a task of the visit, under the visit's context; when no
    // task can start, work is dropped and the error says so.
    virtual platform::Status background(std::function<void(const platform::Context&)> work) = 0;
    // The picture cache: an entry (its download starts on first use), and forgetting one (a deleted picture).
    virtual const picState& pic(const std::string& id) = 0;
    virtual void forgetPicture(const std::string& id) = 0;
    // Raised each time a picture finishes loading or fails: text with pictures is laid out again.
    virtual std::int64_t picturesVersion() const = 0;
    // A click on a link of the message; true when it took the player elsewhere
    // (a tab of the social window, a place on the map), which closes the popup.
    virtual bool followLink(const richSpan& link) = 0;
};

class welcomeLayer final : public std::enable_shared_from_this<welcomeLayer> {
public:
    welcomeLayer(Game& g, game::World w, welcomePort& port);

    // The message, the popup's layout and the editor, as the tour and the tests read them.
    const welcomeState& state() const { return wel; }
    // The popup or the editor is open: the layer takes the frame's input and click.
    bool modal() const { return wel.show || wel.editing; }
    // The account may edit the message: two-factor sign-in, and a super admin or this world's admin.
    bool worldAdmin() const;

    // The message (welcome.cpp).
    void askWelcome();
    // The tick's keys, and the wheel over the popup's text when the pointer is the layer's.
    bool update(bool pointer);
    void draw(Game& gm, Image& dst);
    // The side panel's button for world admins, with its top-left corner at (x, y).
    void button(Image& dst, double x, double y);
    void openEditor();
    void closeEditor();
    void saveWelcome();
    // Shows the editor's text in the popup, over the editor.
    void previewWelcome();
    void dismissForGood();
    // Writes the settings; a failure is told to the player.
    void saveSettings(const prefs& p);
    rect popupRect(const Game& gm) const;
    // Where the popup's text shows.
    rect popupBody(const Game& gm) const;
    rect editorRect(const Game& gm) const;

    // The picture panel (welcome_pics.cpp).
    void loadPicList();
    // fromField: the path field's text that asked for it, "" for a dropped file.
    void uploadPicture(const std::string& name, std::string bytes, std::string fromField = "");
    void addPictureFromPath(std::string_view path);
    void takeDroppedPictures();
    void drawPicturePanel(Image& dst, const rect& r);
    void askDeletePicture(const std::string& id);
    // ids: the listed pictures that neither the text being edited nor the
    // saved message shows; the dialog counts them and just they are deleted.
    void askPrunePictures(std::vector<std::string> ids);
    void picSay(std::string text, bool bad);
    // Files that a drop or the path field gave: each waits its turn and the
    // status tells what became of them all. fresh: they start an account of
    // their own once nothing is waiting or out; else they join the last one.
    void queuePictures(std::vector<picUpload> ups, bool fresh = true);
    // Puts text in at the editor's caret, within the message's limit.
    void insertAtCaret(std::string_view text);

private:
    void drawPopup(Game& gm, Image& dst);
    // The popup's rich text into body with live links, scrolled by the state's
    // scroll: parsed again when the text changed, laid out again when it, the
    // width or a picture changed.
    void drawMessage(Image& dst, const rect& body);
    void drawEditor(Game& gm, Image& dst);
    // Listed by the world as in use, or shown by the saved message or by the
    // text being edited: not to be deleted.
    bool picUsed(const picRow& pic) const;
    bool picUsed(const std::string& id) const;
    // The picture's row in the list as last read; none when the world no longer lists it.
    const picRow* listed(const std::string& id) const;
    // The dialog's Delete: the list read afresh, then the counted pictures
    // still listed and unused are deleted by id, one by one. (The world's
    // prune would also take a picture stored since the read, by another admin
    // or an upload.)
    void deleteUnused(std::vector<std::string> counted, latestSlot::ticket asked);
    // Deletes a sweep's pictures one after another, each looked at again just
    // before it goes, then says how many went.
    struct picSweep {
        std::vector<std::string> ids;
        std::size_t next = 0;
        int deleted = 0;
        std::string failed;         // the first refusal
        latestSlot::ticket asked;  // the editor whose dialog asked
    };
    void deleteEach(std::shared_ptr<picSweep> sweep);
    // A delete's end: once the world answered, the picture is no longer
    // going; gone (deleted, or already), its row leaves the list at once and a
    // read out since before is asked again.
    void deleteEnded(const std::string& id, const platform::Error& err);
    void doneDeleting();
    // A delete's outcome: in the panel of the editor that asked while it is
    // open, else in the play screen's toast.
    void sayDeleted(const latestSlot::ticket& asked, std::string text, bool bad);
    // Asks the world for the list; then runs once the newest read is answered
    // (ok: the list is in), whichever read that is.
    void readPicList(std::function<void(welcomeLayer&, bool ok)> then);
    std::vector<std::function<void(welcomeLayer&, bool ok)>> afterList;
    // Marks the list as stale and asks for it again, overtaking a read out.
    void reloadPics();
    // The pictures a text shows, parsed again only when the text changed.
    struct shownIn {
        std::string text;
        std::vector<std::string> ids;
        bool made = false;
    };
    static bool shows(shownIn& in, const std::string& text, const std::string& id);
    mutable shownIn shownSaved, shownEdited;
    // Starts waiting uploads while fewer than picUploadsAtOnce are out.
    void startUploads();
    // Sends one upload, its bytes handed to the task; false (the bytes kept) when the task could not start.
    bool sendPicture(picUpload& up, std::string type);
    // A file not added, by its name, and the status told afresh.
    void picFailed(const std::string& name, std::string why);
    void sayPicTally();
    // Sends a typed order; onAnswer runs while the layer lives and meets every refusal itself.
    template <game::orders::Order O, class Fn>
    void sendOrder(O order, Fn onAnswer) {
        port.command(std::string(O::Op), order.Wire(),
                     game::orders::Guarded<O>(weak_from_this(), std::move(onAnswer), game::orders::Quietly()));
    }

    Game& g;
    game::World w;
    welcomeState wel;
    welcomePort& port;
    std::function<void(std::function<void()>)> post;
};

// The seen table's key: the world's id, "|" and the user name in lower case.
std::string welcomeKey(std::string_view worldID, std::string_view user);
// What the settings keep of a dismissed message's hash: the SHA-256 of its
// bytes in hex, so nothing a world sends makes the settings file large or
// unreadable.
std::string welcomeDigest(std::string_view hash);
// Whether the popup opens for a message: set, and its hash (its digest, or
// the hash itself as older files kept it) differs from what was dismissed.
bool welcomeDue(const game::Welcome& doc, std::string_view seenHash);
// The editor's counter line and whether it is over a limit.
struct welcomeCount {
    std::string line;
    bool over = false;
};
welcomeCount welcomeCounter(std::string_view text);
// The width of the editor's text box for an inner width: 58 %, rounded down.
double editorTextW(double innerW);
// The account edits this world's message.
bool worldAdminOf(const auth::Account* a, std::string_view worldID);

// The content type of picture bytes by their first bytes: "image/png",
// "image/jpeg", or "" for anything else (GIF, WebP and text included).
std::string sniffPicture(std::string_view bytes);
// The alternative text made from a file name: the base name without its
// extension, letters, digits, spaces, "-" and "_" only, about 40 bytes at most.
std::string picAlt(std::string_view path);
// A picture id as the store hands them out: exactly eight lower-case hexadecimal digits.
bool picIdOK(std::string_view id);
// The rich-text line that shows picture id, on a line of its own.
std::string picRef(std::string_view alt, std::string_view id);
// The text shows picture id, by the rich-text reader's own rule.
bool picUsedBy(std::string_view text, std::string_view id);
// The list answer, read leniently; a picture with a malformed id is left out.
picList parsePicList(const nlohmann::json& answer);
// A typed path made usable: white space, then double quotes around it, trimmed.
std::string cleanPicPath(std::string_view typed);
// A picture file's bytes: a regular file of at most picUploadMax bytes, read
// without following it past that limit. Errors: ErrPicMissing (absent, not
// examinable, a folder), ErrPicTooLarge, ErrPicUnreadable (anything else).
platform::Expect<std::string> readPictureFile(const std::string& path);
extern const platform::Error ErrPicMissing, ErrPicTooLarge, ErrPicUnreadable;
// The sentence for a refused upload: the server's message without "images: ",
// else a plain one.
std::string uploadMsg(const platform::Error& err);
// The sentence for a failed list read or delete: the server's message without
// "images: " as for an upload, else restMsg's.
std::string picStoreMsg(const platform::Error& err);
// The world answered that the picture is not there (another admin deleted it).
bool picGone(const platform::Error& err);

// The upload (replaceable): posts the bytes with their content type to
// url with the bearer token and gives the answer object.
extern std::function<platform::Expect<nlohmann::json>(const platform::Context& ctx, const std::string& url,
                                                       const std::string& token, const std::string& contentType,
                                                       const std::string& bytes)>
    picPost;
// Files dropped on the window in one frame: their paths, and the drop they
// belong to (a drop's files may come over several frames).
struct droppedNow {
    std::vector<std::string> files;
    std::uint64_t drop = 0;
};
// The files dropped on the window this frame (replaceable).
extern std::function<droppedNow()> droppedFiles;

}  // namespace desk
