// The welcome message against the fake world: shown once, then not again
// after "Do not show again"; asked again after a lost answer; written by a
// world admin with a picture dropped on the window; refusals and late answers;
// a folder of pictures dropped at once, queued, and uploads that cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "common/temp_dir.hpp"
#include "core/game/answers.hpp"
#include "desk/prefs.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/textarea.hpp"
#include "fake/images.hpp"
#include "fake/util.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/marks/rich_marks.hpp"
#include "desk/play/play_peek.hpp"

using namespace socialtest;

namespace {

class Welcome : public Social {
protected:
    void SetUp() override {
        Social::SetUp();
        hooks.keep(droppedFiles);
        hooks.keep(picPost);
        g->sess.Username = "Tester";
        world->welcome().seed();
    }
    // Uploads wait at the world until the promise returned is kept; each is then taken as picture 0a1b2c3d.
    std::promise<void> heldUploads() {
        std::promise<void> release;
        auto gate = release.get_future().share();
        picPost = [gate](const platform::Context&, const std::string&, const std::string&, const std::string&,
                         const std::string&) -> platform::Expect<nlohmann::json> {
            gate.wait();
            return nlohmann::json{{"id", "0a1b2c3d"}};
        };
        return release;
    }
    // A new visit of the world; waits until its "welcome" was answered.
    void visit() {
        if (ps) ps->close();
        enter();
        ASSERT_TRUE(until([&] { return welcome()->state().doc.has_value(); }));
    }
    // A new visit whose "welcome" the test answers: the world's message with
    // this hash, written as it stands in the frame (JSON).
    void visitAnswered(const std::string& hashJSON) {
        if (ps) ps->close();
        const auto id = unanswered("welcome", [&] { enter(); });
        std::string frame = fake::okFrame(id, {{"set", true},
                                               {"format", "rich"},
                                               {"text", world->welcome().text()},
                                               {"hash", "@"}})
                                .dump();
        frame.replace(frame.find("\"@\""), 3, hashJSON);
        srv.push(frame);
        ASSERT_TRUE(until([&] { return welcome()->state().doc.has_value(); }));
    }
    // The side panel's button opens the editor (nothing selected on the map).
    void editWelcome() {
        clickButton("Edit welcome message");
        ASSERT_TRUE(welcome()->state().editing);
    }
    // A new visit, its popup closed, and the editor open with the store's list in.
    void editAfterVisit() {
        visit();
        ASSERT_TRUE(welcome()->state().show);
        key(gfx::Key::Escape);
        ASSERT_NO_FATAL_FAILURE(editListed());
    }
    void editListed() {
        ASSERT_NO_FATAL_FAILURE(editWelcome());
        ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    }
    // Clicks a button of the editor's picture panel, the panel turned down to
    // it with the wheel while it is out of view.
    void clickPanelButton(const std::string& label) {
        const rect b = welcome()->editorRect(*g);
        const double iw = b.w - 40, textW = editorTextW(iw);
        const int x = int(b.x + 20 + textW + 14 + (iw - textW - 14) / 2), y = int(b.y + 111 + (b.h - 207) / 2);
        if (!ui().paneButtons.find(label)) tick();
        (void)until(
            [&] {
                if (ui().paneButtons.find(label)) return true;
                gfx::input().mouseX = x;
                gfx::input().mouseY = y;
                gfx::input().wheelY = -1;
                return false;
            },
            std::chrono::seconds(10));
        clickButton(label);
    }
    // Files dropped on the window, a drop of their own: the next frame takes them, once.
    void dropFiles(std::vector<std::string> paths) {
        auto dropped = std::make_shared<std::atomic<bool>>(false);
        droppedFiles = [paths, dropped, drop = ++drops] {
            return dropped->exchange(true) ? droppedNow{} : droppedNow{.files = paths, .drop = drop};
        };
        tick();
    }
    std::uint64_t drops = 0;
    // A click on the button in the first frame that draws it: a list asked again
    // shows its buttons only once the world's answer is in.
    void press(const std::string& label) {
        tick();
        ASSERT_TRUE(until([&] { return ui().paneButtons.find(label) != nullptr; })) << label;
        const rect* r = ui().paneButtons.find(label);
        clickAt(int(r->x + r->w / 2), int(r->y + r->h / 2));
    }
    // How many requests of this method the world had for path.
    std::size_t requests(const std::string& method, const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : srv.requests(path)) n += r.method == method;
        return n;
    }
    // The dialog's first button (its Delete), clicked as a player would.
    void confirmDialog() {
        ASSERT_TRUE(dlg().isOpen());
        const std::string yes = dlg().shown()->buttons.at(0).label;
        tick();
        clickButton(yes);
    }
    void cancelDialog() {
        ASSERT_TRUE(dlg().isOpen());
        tick();
        clickButton("Cancel");
        ASSERT_FALSE(dlg().isOpen());
    }
    // "Delete unused pictures": the dialog's count, or -1 when it did not open.
    int pruneCount() {
        clickPanelButton("Delete unused pictures");
        if (!dlg().isOpen()) return -1;
        int n = -1;
        std::sscanf(dlg().shown()->lines.at(0).c_str(), "Delete the %d picture(s)", &n);
        return n;
    }
    // Clicks the n-th button of a picture's row from the foot of the panel
    // (0: the last picture's "Insert" or "Delete"), the panel turned down to its foot.
    void clickFromFoot(const std::string& label, std::size_t n) {
        ASSERT_NO_FATAL_FAILURE(clickPanelButton("Delete unused pictures"));
        if (dlg().isOpen()) {
            ASSERT_NO_FATAL_FAILURE(cancelDialog());
        }
        std::vector<rect> rows;
        for (const auto& [l, r] : ui().paneButtons.last)
            if (l == label) rows.push_back(r);
        ASSERT_GT(rows.size(), n);
        const rect r = rows[rows.size() - 1 - n];
        clickAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
    }
    void insertFromFoot(std::size_t n) { clickFromFoot("Insert", n); }
    // Holds the world's deletes and prunes of pictures until the function returned is called.
    [[nodiscard]] std::function<void()> holdStoreChanges() {
        return srv.holdBack([](const fake::Request* r, const std::string*) { return r && storeChange(*r); });
    }
    static bool storeChange(const fake::Request& r) {
        return (r.method == "DELETE" && r.path.starts_with("/api/images/")) ||
               (r.method == "POST" && r.path == "/api/images/prune");
    }
    std::size_t storeChanges() {
        const auto all = srv.requests();
        return std::size_t(std::count_if(all.begin(), all.end(), storeChange));
    }
    // Until nothing of the panel is out (deletes, uploads, list reads) and the list is in.
    bool settled(const std::function<bool()>& also = [] { return true; }) {
        return until([&] {
            const auto& st = welcome()->state();
            return !st.deleting && st.picsOut == 0 && st.picQueue.empty() && st.picsLoaded && !st.picsBusy && also();
        });
    }
    // The pictures the panel lists, in order of their ids.
    std::vector<std::string> listedIds() {
        std::vector<std::string> ids;
        for (const auto& p : welcome()->state().pics.pics) ids.push_back(p.id);
        return sorted(ids);
    }
    bool isStored(const std::string& id) {
        const auto ids = world->welcome().pictures();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::string editText() { return welcome()->state().edit->text; }
    // The text being edited shows a picture the saved message does not (stored
    // as shownOnly): no delete may take it, and the world's prune would.
    void showOnlyInTheText() {
        if (!isStored(shownOnly)) world->welcome().addPicture(fake::solidPNG(8, 8, 9, 9, 9), shownOnly);
        clickButton(std::string(desk::socTextArea));
        retype("Our harbour: ![t](img:" + shownOnly + ")");
    }
    const std::string shownOnly = "00000001";
    // Until the panel's deletes are through and the list is in again.
    bool deleted() {
        return until([&] {
            const auto& st = welcome()->state();
            return !st.deleting && st.picsLoaded && st.picMsg.starts_with("Deleted");
        });
    }
    // The world's pictures, and a list of ids, in order.
    std::vector<std::string> stored() { return sorted(world->welcome().pictures()); }
    static std::vector<std::string> sorted(std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void adminHere() {
        world->worldAdmins([](const std::string& token) { return token == "tok"; });
        signedInAs(true, 2);
    }
    std::string pictureFile(const std::string& name, const std::string& bytes) {
        auto p = (pics / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    qvtest::TempDir pics{"qv-welcome-pics"};
};

TEST_F(Welcome, ShownOnceThenNotAgainAfterDoNotShowAgain) {
    prefs start;
    start.PanelLeft = true;
    start.WelcomeSeen = {{"elsewhere|tester", "x"}};
    start.save(dir.string());
    visit();
    ASSERT_TRUE(welcome()->state().show) << "a fresh player sees the message";
    EXPECT_EQ(welcome()->state().text, world->welcome().text());
    EXPECT_TRUE(welcome()->modal()) << "a modal layer: the marks under it sleep";
    ASSERT_TRUE(until([&] { return desk::playPeek::pics(*ps).version() > 0; })) << "its picture loads";
    shoot("welcome_popup.png");

    // Tab goes nowhere while it is open; OK closes it for this visit only.
    key(gfx::Key::Tab);
    EXPECT_FALSE(worldOverlay().isOpen());
    clickButton("OK");
    EXPECT_FALSE(welcome()->state().show);
    EXPECT_TRUE(loadPrefs(dir.string()).WelcomeSeen.size() == 1) << "OK stores nothing";
    visit();
    ASSERT_TRUE(welcome()->state().show) << "OK did not dismiss it for good";

    clickButton("Do not show again");
    EXPECT_FALSE(welcome()->state().show);
    const prefs after = loadPrefs(dir.string());
    EXPECT_TRUE(after.PanelLeft) << "every other setting kept";
    EXPECT_EQ(after.WelcomeSeen.at("elsewhere|tester"), "x");
    EXPECT_EQ(after.WelcomeSeen.at("w1|tester"), welcomeDigest(world->welcome().hash()));

    g->sess.Username = "TESTER";
    visit();
    EXPECT_FALSE(welcome()->state().show) << "the same text for the same player (in any case) stays away";
    g->sess.Username = "Ann";
    visit();
    EXPECT_TRUE(welcome()->state().show) << "another account on this computer has its own entry";
    g->sess.Username = "Tester";
    world->welcome().setText("Changed: come and see.");
    visit();
    EXPECT_TRUE(welcome()->state().show) << "a new text comes back for everyone";
    EXPECT_EQ(welcome()->state().text, "Changed: come and see.");

    world->welcome().setText("");
    visit();
    EXPECT_FALSE(welcome()->state().show) << "no message, no popup";
    EXPECT_FALSE(welcome()->state().doc->Set);
}

// What a world sends as its hash (megabytes, characters that make no text)
// is kept as a digest: every other setting survives the next start, and the
// dismissed message stays away. A file of an older client, holding the hash
// itself, still matches once and then holds the digest.
TEST_F(Welcome, DismissingKeepsADigestWhateverTheHash) {
    prefs start;
    start.PanelLeft = true;
    start.NotifyOff = true;
    start.WelcomeSeen = {{"elsewhere|tester", "x"}};
    start.save(dir.string());
    // As the hashes stand in the world's answer: megabytes; halves of
    // characters and control characters, no text (the socket carries UTF-8
    // only: the nearest a world comes to bytes that are not); a short one.
    const std::string hashes[] = {'"' + std::string(2 << 20, 'h') + '"', R"("\udcff\ud800(\u0000\u0080")", R"("h1")"};
    for (const auto& hash : hashes) {
        SCOPED_TRACE(hash.size());
        ASSERT_NO_FATAL_FAILURE(visitAnswered(hash));
        ASSERT_TRUE(welcome()->state().show) << "a hash not dismissed yet brings the message";
        clickButton("Do not show again");
        EXPECT_FALSE(welcome()->state().show);
        const game::Welcome& doc = *welcome()->state().doc;
        const prefs after = loadPrefs(dir.string());
        EXPECT_TRUE(after.PanelLeft && after.NotifyOff) << "every other setting kept";
        EXPECT_EQ(after.WelcomeSeen.at("elsewhere|tester"), "x");
        ASSERT_TRUE(after.WelcomeSeen.contains("w1|tester"));
        EXPECT_EQ(after.WelcomeSeen.at("w1|tester").size(), 64u);
        EXPECT_FALSE(welcomeDue(doc, after.WelcomeSeen.at("w1|tester"))) << "the message stays away";
    }

    prefs older = loadPrefs(dir.string());
    older.WelcomeSeen["w1|tester"] = world->welcome().hash();
    older.save(dir.string());
    visit();
    EXPECT_FALSE(welcome()->state().show) << "the hash an older client kept still matches";
    EXPECT_EQ(loadPrefs(dir.string()).WelcomeSeen.at("w1|tester"), welcomeDigest(world->welcome().hash()));
    visit();
    EXPECT_FALSE(welcome()->state().show);
}

// Settings that cannot be written say so on screen, from the popup and from
// the play screen's switches alike; the popup still closes.
TEST_F(Welcome, ASettingNotSavedSaysSo) {
    visit();
    ASSERT_TRUE(welcome()->state().show);
    std::filesystem::create_directories(prefsPath(dir.string()));  // a folder where the file goes
    clickButton("Do not show again");
    EXPECT_FALSE(welcome()->state().show);
    EXPECT_EQ(notices().toast().text, prefsNotSaved);
    const auto said = notices().toast().until;
    ps->setIso(true);
    EXPECT_NE(notices().toast().until, said) << "told again";
    EXPECT_EQ(notices().toast().text, prefsNotSaved);
}

// The popup holds the tick, yet a map it covers is made ready under it: the
// camera finds the castle and the view is asked for, when the popup came
// before the player's record with a castle (who-am-I and the world's first
// record list none here).
TEST_F(Welcome, TheMapUnderThePopupIsMadeReady) {
    const auto castles = fake::playerJSON()["castles"];
    whoAmIWithoutCastles();
    world->amendPlayer({{"castles", nlohmann::json::array()}});
    visit();
    ASSERT_TRUE(until([&] { return welcome()->state().show; }));
    ASSERT_FALSE(cam().centered());
    const std::size_t views = sent("view");
    world->amendPlayer({{"castles", castles}});
    ps->refreshMe();
    ASSERT_TRUE(until([&] { return cam().centered() && sent("view") > views; }));
    EXPECT_TRUE(welcome()->state().show) << "the popup still holds the tick";
    const auto p = ps->player();
    ASSERT_TRUE(p && !p->Castles.empty());
    EXPECT_EQ(cam().cx(), p->Castles[0].X);
    EXPECT_EQ(cam().cy(), p->Castles[0].Y);
}

TEST_F(Welcome, ALostAnswerIsAskedForAgainOnTheNextConnectionOnly) {
    world->silence(true);
    enter();
    ASSERT_TRUE(until([&] { return sent("welcome") == 1; }));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(sent("welcome"), 1u) << "one question a connection";
    world->silence(false);
    dropConnection();
    ASSERT_TRUE(until([&] { return welcome()->state().show; })) << "the next connection asks again";
    EXPECT_EQ(sent("welcome"), 2u);

    clickButton("OK");
    dropConnection();
    ASSERT_TRUE(until([&] { return world->opened() >= 3 && connected(); }));
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(sent("welcome"), 2u) << "an answered question is not asked again";
    EXPECT_FALSE(welcome()->state().show);
}

TEST_F(Welcome, AWorldAdminWritesAMessageWithADroppedPicture) {
    adminHere();
    world->welcome().setText("");
    visit();
    // The side panel's button, with nothing selected.
    clickButton("Edit welcome message");
    ASSERT_TRUE(welcome()->state().editing);
    EXPECT_EQ(welcome()->state().edit->text, "") << "no message: the editor opens empty";
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    ASSERT_EQ(welcome()->state().pics.pics.size(), 1u);
    EXPECT_FALSE(welcome()->state().pics.pics[0].inUse);

    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    gfx::input().typed = U"Our harbour:";
    tick();
    ASSERT_EQ(welcome()->state().edit->text, "Our harbour:");
    // A folder, a GIF and a PNG dropped at once: the folder passes, the GIF is
    // refused by its bytes and named, the PNG goes up on its own.
    const std::string png = fake::solidPNG(90, 40, 0x20, 0x70, 0xc0);
    std::vector<std::string> drop{pics.string(), pictureFile("anim.png", "GIF89a\x01\0\x01\0\0\0;"),
                                  pictureFile("Harbour view (2).png", png)};
    dropFiles(drop);
    const std::string gif = "anim.png: Only PNG and JPEG pictures can be added.";
    EXPECT_EQ(welcome()->state().picMsg, "Uploading... " + gif);
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded && welcome()->state().picsOut == 0; }));
    EXPECT_EQ(welcome()->state().picMsg, "Added Harbour view (2).png. " + gif);
    EXPECT_EQ(requests("POST", "/api/images"), 1u) << "only the PNG went up";
    ASSERT_EQ(welcome()->state().pics.pics.size(), 2u);
    std::string id;
    for (const auto& p : world->welcome().pictures())
        if (welcome()->state().edit->text.find("(img:" + p + ")") != std::string::npos) id = p;
    ASSERT_FALSE(id.empty()) << welcome()->state().edit->text;
    EXPECT_EQ(welcome()->state().edit->text, "Our harbour:\n![Harbour view 2](img:" + id + ")\n");
    ASSERT_TRUE(until([&] { return desk::playPeek::pics(*ps).version() >= 2; })) << "both pictures of the panel load";
    for (int i = 0; i < 3; ++i) tick();
    shoot("welcome_editor.png");

    clickButton("Preview");
    ASSERT_TRUE(welcome()->state().show && welcome()->state().preview) << "the preview opens over the editor";
    for (int i = 0; i < 3; ++i) tick();
    shoot("welcome_preview.png");
    key(gfx::Key::Escape);
    EXPECT_FALSE(welcome()->state().show);
    ASSERT_TRUE(welcome()->state().editing) << "closing the preview returns to the editor";

    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    EXPECT_EQ(world->welcome().text(), "Our harbour:\n![Harbour view 2](img:" + id + ")\n");
    EXPECT_EQ(notices().toast().text, "Welcome message saved. Players see it the next time they come into the world.");

    // The seed picture is unused now: pruned after the confirmation.
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    EXPECT_EQ(welcome()->state().edit->text, world->welcome().text()) << "the editor opens on the message";
    clickPanelButton("Delete unused pictures");
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Delete unused pictures");
    EXPECT_TRUE(dlg().shown()->lines.at(0).starts_with("Delete the 1 picture(s) ")) << dlg().shown()->lines.at(0);
    const std::string yes = dlg().shown()->buttons.at(0).label;
    tick();
    clickButton(yes);
    ASSERT_TRUE(
        until([&] { return welcome()->state().picMsg == "Deleted 1 picture(s)." && welcome()->state().picsLoaded; }));
    EXPECT_EQ(world->welcome().pictures(), std::vector<std::string>{id});

    // Saving nothing removes the message.
    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    retype("");
    ASSERT_EQ(welcome()->state().edit->text, "");
    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    EXPECT_EQ(notices().toast().text, "Welcome message removed.");
    EXPECT_EQ(world->welcome().text(), "");
}

// The picture panel as the admin works in it: a picture inserted counts as
// used at once, a wrong path stays in its field with the error, "Add picture"
// sends one upload while it is out, and a "null" answer is a success.
TEST_F(Welcome, ThePicturePanelFollowsTheEditAndAddsEachPictureOnce) {
    const auto worldPost = picPost;
    adminHere();
    world->welcome().setText("");
    visit();
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    ASSERT_EQ(welcome()->state().pics.pics.size(), 1u);
    const std::string seed = welcome()->state().pics.pics[0].id;

    // Inserted, not yet saved: used by the text being edited.
    press("Insert");
    ASSERT_NE(welcome()->state().edit->text.find("(img:" + seed + ")"), std::string::npos);
    press("Delete");
    EXPECT_FALSE(dlg().isOpen()) << "a picture the text uses cannot be deleted";
    press("Delete unused pictures");
    EXPECT_FALSE(dlg().isOpen()) << "nothing listed is unused";
    // Taken out of the text again: unused, though the saved message never changed.
    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    retype("");
    ASSERT_EQ(welcome()->state().edit->text, "");
    press("Delete");
    ASSERT_TRUE(dlg().isOpen());
    key(gfx::Key::Escape);

    // A wrong path keeps what was typed, with the error.
    const std::string missing = (pics / "none.png").string();
    fillField(welPathID, missing);
    press("Add picture");
    EXPECT_EQ(welcome()->state().picMsg, "That file cannot be found.");
    EXPECT_EQ(ui().kit.value(welPathID), missing);

    // Three clicks while the upload is out: one upload.
    auto posts = std::make_shared<std::atomic<int>>(0);
    std::promise<void> release;
    auto gate = release.get_future().share();
    picPost = [posts, gate](const platform::Context&, const std::string&, const std::string&, const std::string&,
                            const std::string&) -> platform::Expect<nlohmann::json> {
        ++*posts;
        gate.wait();
        return nlohmann::json{{"id", "0a1b2c3d"}};
    };
    fillField(welPathID, pictureFile("quay.png", fake::solidPNG(8, 8, 1, 2, 3)));
    for (int i = 0; i < 3; ++i) press("Add picture");
    release.set_value();
    ASSERT_TRUE(until([&] { return welcome()->state().picMsg == "Added."; }));
    EXPECT_EQ(*posts, 1);
    EXPECT_EQ(ui().kit.value(welPathID), "") << "the field empties once the picture is in";

    // The world keeps the picture and answers "null": an empty answer, not a failure.
    picPost = worldPost;
    srv.reply("POST", "/api/images", fake::Reply::text(200, "null", "application/json"));
    auto lists = [&] { return requests("GET", "/api/images"); };
    const std::size_t listed = lists();
    dropFiles({pictureFile("quay.png", fake::solidPNG(8, 8, 1, 2, 3))});
    ASSERT_TRUE(until([&] { return welcome()->state().picMsg != "Uploading..."; }));
    EXPECT_EQ(welcome()->state().picMsg, "Added.");
    EXPECT_FALSE(welcome()->state().picBad);
    EXPECT_TRUE(until([&] { return lists() > listed; })) << "the list is asked again";

    // A delete the store refuses reads as a refused upload does, and the picture stays.
    clickButton(std::string(desk::socTextArea));
    retype("");
    srv.reply("DELETE", "/api/images/*",
              fake::Reply::json(503, {{"error", "busy"}, {"message", "images: The store is busy."}}));
    press("Delete");
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(until([&] { return welcome()->state().picBad && welcome()->state().picsLoaded; }));
    EXPECT_EQ(welcome()->state().picMsg, "The store is busy.");
    EXPECT_EQ(listedIds(), stored());
    EXPECT_TRUE(isStored(seed));
}

// Deleting never takes a picture from under a message: not one the saved
// message still shows after the edit dropped its line, not one only the
// unsaved text shows. The dialog's count is what goes, and the status says so.
TEST_F(Welcome, DeletingSparesWhatTheSavedMessageOrTheEditedTextShows) {
    adminHere();
    visit();  // the seed message, which shows the seed picture
    ASSERT_TRUE(welcome()->state().show);
    key(gfx::Key::Escape);
    ASSERT_FALSE(welcome()->state().show);
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    ASSERT_EQ(welcome()->state().pics.pics.size(), 1u);
    const std::string seed = welcome()->state().pics.pics[0].id;

    // The seed's line taken out of the text: the saved message still shows it.
    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    retype("Our harbour:");
    ASSERT_EQ(welcome()->state().edit->text, "Our harbour:");
    press("Delete");
    EXPECT_FALSE(dlg().isOpen()) << "the saved message shows it";
    ASSERT_NO_FATAL_FAILURE(clickPanelButton("Delete unused pictures"));
    EXPECT_FALSE(dlg().isOpen()) << "nothing listed is unused";

    // Two pictures dropped and inserted, then one's line taken out again, unsaved.
    dropFiles({pictureFile("g1.png", fake::solidPNG(20, 20, 0x10, 0x80, 0x40)),
               pictureFile("g2.png", fake::solidPNG(20, 20, 0x80, 0x10, 0x40))});
    ASSERT_TRUE(until([&] {
        return welcome()->state().picsLoaded && welcome()->state().picsOut == 0 && welcome()->state().picQueue.empty();
    }));
    ASSERT_EQ(welcome()->state().picMsg, "Added.");
    std::string g1, g2;
    for (const auto& id : world->welcome().pictures()) {
        if (welcome()->state().edit->text.find("![g1](img:" + id + ")") != std::string::npos) g1 = id;
        if (welcome()->state().edit->text.find("![g2](img:" + id + ")") != std::string::npos) g2 = id;
    }
    ASSERT_FALSE(g1.empty() || g2.empty()) << welcome()->state().edit->text;
    retype("Our harbour: ![g1](img:" + g1 + ")");
    ASSERT_FALSE(picUsedBy(welcome()->state().edit->text, g2));

    ASSERT_NO_FATAL_FAILURE(clickPanelButton("Delete unused pictures"));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_TRUE(dlg().shown()->lines.at(0).starts_with("Delete the 1 picture(s) ")) << dlg().shown()->lines.at(0);
    const std::string yes = dlg().shown()->buttons.at(0).label;
    tick();
    clickButton(yes);
    ASSERT_TRUE(until([&] { return welcome()->state().picMsg.starts_with("Deleted") && welcome()->state().picsLoaded; }));
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
    EXPECT_FALSE(welcome()->state().picBad);
    auto kept = world->welcome().pictures();
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> want{seed, g1};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kept, want) << "only g2 went";
    EXPECT_EQ(requests("POST", "/api/images/prune"), 0u) << "the world's prune would have taken g1 too";

    // Saved, the text and the message agree: the seed alone goes.
    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    ASSERT_NO_FATAL_FAILURE(clickPanelButton("Delete unused pictures"));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_TRUE(dlg().shown()->lines.at(0).starts_with("Delete the 1 picture(s) ")) << dlg().shown()->lines.at(0);
    tick();
    clickButton(yes);
    ASSERT_TRUE(until([&] { return welcome()->state().picMsg.starts_with("Deleted") && welcome()->state().picsLoaded; }));
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
    EXPECT_EQ(world->welcome().pictures(), std::vector<std::string>{g1});
    EXPECT_EQ(requests("DELETE", "/api/images/" + seed), 1u);
    EXPECT_EQ(requests("POST", "/api/images/prune"), 0u);
}

// A picture counts as used wherever the popup shows it, however blanks stand
// around its target: in the text being edited, and at the world once saved.
TEST_F(Welcome, APictureTheReaderShowsIsUsedHoweverItsTargetIsSpelled) {
    adminHere();
    const std::string shown = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3));
    const std::string spare = world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1));
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    const std::u32string id(shown.begin(), shown.end());
    for (const std::u32string& target : {U" img:" + id + U" ", U"img:" + id + U" ", U"\u00a0img:" + id + U"\u00a0",
                                         U"img:" + id + U"\u3000"}) {
        retype("Our harbour: ");
        sendEvents(qvtest::typedKeys(U"![x](" + target + U")"));
        SCOPED_TRACE(welcome()->state().edit->text);
        EXPECT_EQ(pruneCount(), 1) << "only the spare picture is unused";
        ASSERT_NO_FATAL_FAILURE(cancelDialog());
    }
    EXPECT_EQ(pruneCount(), 1);
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
    EXPECT_EQ(stored(), sorted({shown, "5eed0a11"}));

    // Saved so, the world counts it used too.
    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    ASSERT_NO_FATAL_FAILURE(editListed());
    for (const auto& pic : welcome()->state().pics.pics)
        EXPECT_EQ(pic.inUse, pic.id == shown) << pic.id << ": the world reads the message as the popup does";
    EXPECT_EQ(pruneCount(), 1) << "the seed, which the saved message no longer shows";
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(stored(), std::vector<std::string>{shown});
}

// Each delete of a sweep looks again just before it goes: a picture inserted
// while the delete before it is out is kept. Meanwhile the delete buttons are
// off and the picture going cannot be inserted.
TEST_F(Welcome, APictureInsertedDuringASweepIsKept) {
    adminHere();
    const std::string first = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), "fffffffe");
    const std::string second = world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1), "ffffffff");
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    showOnlyInTheText();
    EXPECT_EQ(pruneCount(), 2);
    auto release = holdRequests("DELETE", "/api/images/" + first);
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(until([&] { return requests("DELETE", "/api/images/" + first) == 1; }));
    EXPECT_TRUE(welcome()->state().deleting);
    EXPECT_EQ(pruneCount(), -1) << "no second dialog over the sweep";

    ASSERT_NO_FATAL_FAILURE(insertFromFoot(1));
    EXPECT_FALSE(picUsedBy(welcome()->state().edit->text, first)) << "the picture going is not inserted";
    ASSERT_NO_FATAL_FAILURE(insertFromFoot(0));
    ASSERT_TRUE(picUsedBy(welcome()->state().edit->text, second)) << welcome()->state().edit->text;
    release();
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).") << "only what went is counted";
    EXPECT_FALSE(welcome()->state().picBad);
    EXPECT_EQ(stored(), (std::vector<std::string>{shownOnly, "5eed0a11", second}));
    EXPECT_EQ(requests("DELETE", "/api/images/" + second), 0u);
    EXPECT_EQ(requests("POST", "/api/images/prune"), 0u);
}

// A delete out when the editor closes holds on through the next opening: the
// picture going cannot be inserted there, a picture inserted there is kept,
// and the list is read again once the deletes are through. So whether the
// first editor's text agreed with the saved message (the world's prune would
// have taken just the counted pictures) or showed one more.
TEST_F(Welcome, ADeleteOutAcrossAReopenKeepsItsGuards) {
    adminHere();
    struct {
        const char* what;
        std::string going, inserted;
        bool showsOneMore;  // the first editor's text shows a picture the message does not
    } cases[] = {
        {"the text agrees with the message", "a0000001", "a0000002", false},
        {"the text shows one more picture", "b0000001", "b0000002", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), c.going);
        world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1), c.inserted);
        ASSERT_NO_FATAL_FAILURE(editAfterVisit());
        if (c.showsOneMore) showOnlyInTheText();
        ASSERT_EQ(pruneCount(), 2);
        auto want = stored();
        std::erase(want, c.going);
        auto release = holdStoreChanges();
        const std::size_t changes = storeChanges();
        ASSERT_NO_FATAL_FAILURE(confirmDialog());
        ASSERT_TRUE(until([&] { return storeChanges() > changes; })) << "the first delete is at the world";

        key(gfx::Key::Escape);
        ASSERT_FALSE(welcome()->state().editing);
        ASSERT_NO_FATAL_FAILURE(editListed());
        EXPECT_TRUE(welcome()->state().deleting);
        EXPECT_EQ(pruneCount(), -1) << "no second dialog while the delete is out";
        if (dlg().isOpen()) {
            ASSERT_NO_FATAL_FAILURE(cancelDialog());
        }
        // The two ids are the last listed: the one going, then the one inserted.
        ASSERT_NO_FATAL_FAILURE(clickFromFoot("Insert", 1));
        EXPECT_FALSE(picUsedBy(editText(), c.going)) << "the picture going is not inserted";
        ASSERT_NO_FATAL_FAILURE(clickFromFoot("Insert", 0));
        ASSERT_TRUE(picUsedBy(editText(), c.inserted)) << editText();

        release();
        ASSERT_TRUE(settled([&] { return !isStored(c.going); }));
        EXPECT_EQ(stored(), want) << "the one inserted in the new editor stays";
        EXPECT_EQ(listedIds(), stored()) << "the list is read again once the deletes are through";
        for (const auto& id : richPictures(editText())) EXPECT_TRUE(isStored(id)) << id << " is shown, and gone";
        EXPECT_EQ(notices().toast().text, "Deleted 1 picture(s).") << "the editor that asked is gone: the toast says it";
        // Saved, so that the next case counts none of these.
        clickButton("Save");
        ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    }
}

// A picture whose delete is answered leaves the list at once, not at the
// sweep's end: it cannot be inserted while the next delete is out.
TEST_F(Welcome, APictureLeavesTheListOnceItsDeleteIsAnswered) {
    adminHere();
    const std::string first = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), "fffffff1");
    const std::string second = world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1), "fffffff2");
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    showOnlyInTheText();
    ASSERT_EQ(pruneCount(), 2);
    auto release = holdRequests("DELETE", "/api/images/" + second);
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    // The second delete goes once the first is answered.
    ASSERT_TRUE(until([&] { return requests("DELETE", "/api/images/" + second) == 1; }));
    tick();
    EXPECT_EQ(listedIds(), sorted({shownOnly, "5eed0a11", second})) << "the first went, and its row with it";
    ASSERT_NO_FATAL_FAILURE(insertFromFoot(1));
    EXPECT_FALSE(picUsedBy(editText(), first)) << "a deleted picture is not inserted";
    ASSERT_NO_FATAL_FAILURE(insertFromFoot(0));
    EXPECT_FALSE(picUsedBy(editText(), second)) << "nor the one going";
    release();
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 2 picture(s).");
    EXPECT_EQ(stored(), sorted({shownOnly, "5eed0a11"}));
    EXPECT_EQ(listedIds(), stored());
}

// A delete that ends without the world's answer (the link lost, the time
// limit passed) may reach the world yet: its picture is not inserted, in this
// editor or the next, while a later delete of it still goes.
TEST_F(Welcome, APictureWhoseDeleteWentUnansweredIsNotInserted) {
    adminHere();
    const std::string lost = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), "fffffff1");
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    auto answers = std::make_shared<std::atomic<bool>>(false);
    srv.route("DELETE", "/api/images/" + lost, [this, answers, lost](const fake::Request&) {
        if (!answers->load()) return fake::Reply::dropped();
        world->welcome().removePicture(lost);
        return fake::Reply::json(200, nlohmann::json::object());
    });
    ASSERT_NO_FATAL_FAILURE(clickFromFoot("Delete", 0));
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(settled([&] { return welcome()->state().picBad; }));
    EXPECT_TRUE(welcome()->state().picMsg.starts_with("The world could not be reached")) << welcome()->state().picMsg;
    ASSERT_NO_FATAL_FAILURE(insertFromFoot(0));
    EXPECT_FALSE(picUsedBy(editText(), lost));
    key(gfx::Key::Escape);
    ASSERT_NO_FATAL_FAILURE(editListed());
    ASSERT_NO_FATAL_FAILURE(insertFromFoot(0));
    EXPECT_FALSE(picUsedBy(editText(), lost)) << "nor in the next editor";

    answers->store(true);
    ASSERT_NO_FATAL_FAILURE(clickFromFoot("Delete", 0));
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted.");
    EXPECT_FALSE(isStored(lost));
    EXPECT_EQ(listedIds(), stored());
}

// A picture stored while the dialog's deletes are out survives them: one
// another admin stores after the list was read at Delete, and one this editor
// uploads meanwhile. What goes is what the dialog counted.
TEST_F(Welcome, APictureStoredWhileTheDeletesAreOutSurvives) {
    adminHere();
    struct {
        const char* what;
        bool upload;
    } cases[] = {{"another admin's", false}, {"an upload of this editor", true}};
    std::uint8_t shade = 0;
    auto png = [&shade] { return fake::solidPNG(8, 8, 1, 2, ++shade); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->welcome().addPicture(png());
        world->welcome().addPicture(png());
        ASSERT_NO_FATAL_FAILURE(editAfterVisit());
        const auto before = stored();
        const int counted = pruneCount();
        ASSERT_GE(counted, 2);
        auto release = holdStoreChanges();
        const std::size_t changes = storeChanges();
        ASSERT_NO_FATAL_FAILURE(confirmDialog());
        ASSERT_TRUE(until([&] { return storeChanges() > changes; })) << "the deleting is at the world";
        if (c.upload) {
            dropFiles({pictureFile("new.png", png())});
            // At the world, or waiting here till the deletes are through.
            ASSERT_TRUE(until([&] {
                return world->welcome().pictures().size() > before.size() || !welcome()->state().picQueue.empty();
            }));
        } else {
            world->welcome().addPicture(png());
        }
        release();
        ASSERT_TRUE(settled());
        std::vector<std::string> added;
        for (const auto& id : stored())
            if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
        EXPECT_EQ(added.size(), 1u) << "the new picture is kept";
        EXPECT_EQ(stored().size(), before.size() - std::size_t(counted) + 1) << "just the counted ones went";
        if (added.size() != 1) continue;
        if (c.upload) {
            EXPECT_TRUE(picUsedBy(editText(), added[0])) << editText();
        } else {
            EXPECT_EQ(welcome()->state().picMsg, "Deleted " + std::to_string(counted) + " picture(s).");
        }
        EXPECT_EQ(listedIds(), stored());
    }
    EXPECT_EQ(requests("POST", "/api/images/prune"), 0u) << "deleted by id: the prune takes what no list showed";
}

// A delete the world answers 404 (another admin deleted the picture first) is
// passed over as one no longer listed, in a sweep or alone. The store's
// refusals read as an upload's, without the server's "images: ".
TEST_F(Welcome, APictureGoneAlreadyIsPassedOverAndRefusalsLoseTheirPrefix) {
    adminHere();
    struct {
        const char* what;
        std::string id, next;  // next: a second picture for a sweep, none for a delete alone
        std::function<void(const std::string& id)> meanwhile;  // another admin, while the delete waits
        std::string said;
        bool bad;
    } cases[] = {
        {"deleted first, in a sweep", "c0000001", "c0000002",
         [this](const std::string& id) { world->welcome().removePicture(id); }, "Deleted 1 picture(s).", false},
        {"deleted first, alone", "c0000003", "", [this](const std::string& id) { world->welcome().removePicture(id); },
         "Deleted.", false},
        {"saved into the message, in a sweep", "c0000004", "c0000005",
         [this](const std::string& id) { world->welcome().setText(world->welcome().text() + "\n![a](img:" + id + ")"); },
         "Deleted 1 picture(s). The welcome message shows that picture.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), c.id);
        if (!c.next.empty()) world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1), c.next);
        ASSERT_NO_FATAL_FAILURE(editAfterVisit());
        auto release = holdStoreChanges();
        const std::size_t changes = storeChanges();
        if (c.next.empty()) {
            ASSERT_NO_FATAL_FAILURE(clickFromFoot("Delete", 0));
        } else {
            showOnlyInTheText();
            ASSERT_EQ(pruneCount(), 2);
        }
        ASSERT_NO_FATAL_FAILURE(confirmDialog());
        ASSERT_TRUE(until([&] { return storeChanges() > changes; }));
        c.meanwhile(c.id);
        release();
        ASSERT_TRUE(settled());
        EXPECT_EQ(welcome()->state().picMsg, c.said);
        EXPECT_EQ(welcome()->state().picBad, c.bad);
        if (!c.next.empty()) {
            EXPECT_FALSE(isStored(c.next));
        }
        EXPECT_EQ(listedIds(), stored());
    }
}

// A list asked for while a read is out is read again, not dropped: the list
// after a sweep shows what the world holds then, though a read the world
// answered before the delete comes in after it.
TEST_F(Welcome, AListAskedForWhileAReadIsOutIsReadAgain) {
    adminHere();
    const std::string spare = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3), "e0000001");
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    showOnlyInTheText();
    ASSERT_EQ(pruneCount(), 1);
    auto deletes = holdStoreChanges();
    const std::size_t changes = storeChanges();
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(until([&] { return storeChanges() > changes; }));

    // An upload ends meanwhile: the world reads the list it asks for at once
    // (the spare picture still in it) and answers only when the test says.
    auto read = std::make_shared<std::atomic<bool>>(false);
    auto lists = srv.holdAnswers([read](const fake::Request* r, const std::string*) {
        if (!r || r->method != "GET" || r->path != "/api/images") return false;
        *read = true;
        return true;
    });
    picPost = [](const platform::Context&, const std::string&, const std::string&, const std::string&,
                 const std::string&) -> platform::Expect<nlohmann::json> { return nlohmann::json{{"id", "0a1b2c3d"}}; };
    dropFiles({pictureFile("p.png", fake::solidPNG(4, 4, 1, 2, 3))});
    ASSERT_TRUE(until([&] { return read->load(); }));
    deletes();
    ASSERT_TRUE(until([&] { return !welcome()->state().deleting; })) << "the sweep ends with that read out";
    EXPECT_FALSE(isStored(spare));
    lists();
    ASSERT_TRUE(settled());
    EXPECT_EQ(listedIds(), stored()) << "the spare picture went, and the list says so";
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
}

// The dialog's Delete reads the list afresh, overtaking the panel's own read;
// refused, it leaves the panel with a list, not on "Loading...".
TEST_F(Welcome, AFailedReadAtTheDialogsDeleteLeavesAListShown) {
    adminHere();
    const std::string spare = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3));
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    std::promise<void> upload = heldUploads();
    dropFiles({pictureFile("p.png", fake::solidPNG(4, 4, 1, 2, 3))});
    ASSERT_EQ(pruneCount(), 1);
    // Both reads wait at the world, which then refuses them.
    auto reads = holdRequests("GET", "/api/images");
    auto refused = std::make_shared<std::atomic<int>>(0);
    srv.route("GET", "/api/images", [refused](const fake::Request&) {
        ++*refused;
        return fake::Reply::json(503, {{"error", "unavailable"}, {"message", "images: The store is resting."}});
    });
    const std::size_t asked = requests("GET", "/api/images");
    // The upload's end waits for the question, asked after it was sent.
    upload.set_value();
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(until([&] { return requests("GET", "/api/images") > asked + 1; }))
        << "the upload's end and the dialog's Delete each ask for the list";
    ASSERT_FALSE(welcome()->state().picsLoaded);
    reads();
    // Both refused before the client hears either (no tick meanwhile); the world answers again after.
    ASSERT_TRUE(qvtest::until([&] { return refused->load() == 2; }));
    world->welcome().routes(srv, [](const std::string& token) { return token == "tok"; });
    ASSERT_TRUE(settled()) << "not left on \"Loading...\"";
    EXPECT_EQ(welcome()->state().picMsg, "The store is resting.");
    EXPECT_TRUE(welcome()->state().picBad);
    EXPECT_TRUE(isStored(spare)) << "nothing deleted";
    EXPECT_EQ(listedIds(), stored());
}

// An upload answered after its editor closed stays out of the next editor's
// text, and that editor lists its picture.
TEST_F(Welcome, AnUploadAnsweredAfterAReopenIsListedThere) {
    adminHere();
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    std::promise<void> release;
    auto gate = release.get_future().share();
    picPost = [gate, worldPost = picPost](const platform::Context& ctx, const std::string& url, const std::string& token,
                                          const std::string& type, const std::string& bytes) {
        gate.wait();
        return worldPost(ctx, url, token, type, bytes);
    };
    dropFiles({pictureFile("late.png", fake::solidPNG(4, 4, 1, 2, 3))});
    key(gfx::Key::Escape);
    ASSERT_NO_FATAL_FAILURE(editListed());
    const auto before = stored();
    release.set_value();
    ASSERT_TRUE(until([&] { return stored().size() > before.size(); }));
    ASSERT_TRUE(settled([&] { return listedIds() == stored(); })) << "the new editor lists it";
    EXPECT_EQ(editText(), world->welcome().text()) << "its reference stays out of the new editor";
}

// The dialog's Delete reads the list afresh and deletes just what was counted
// and is still listed and unused. Kept: a picture the text shows that another
// admin's save left unused at the world, one another admin stored while the
// dialog stood, and whatever an upload of an earlier opening of the editor is
// bringing.
TEST_F(Welcome, TheDialogsDeleteGoesByTheListAsTheWorldHoldsItAtDelete) {
    adminHere();
    const std::string inText = world->welcome().addPicture(fake::solidPNG(8, 8, 1, 2, 3));
    world->welcome().setText(world->welcome().text() + "\n![a](img:" + inText + ")");
    const std::string spare = world->welcome().addPicture(fake::solidPNG(8, 8, 3, 2, 1));
    ASSERT_NO_FATAL_FAILURE(editAfterVisit());
    EXPECT_EQ(pruneCount(), 1);
    // Another admin's save: at the world nothing is used any more.
    world->welcome().setText("Closed for the winter.");
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
    const auto want = sorted({inText, "5eed0a11"});
    EXPECT_EQ(stored(), want);

    // The text saved again, the list and the count agree.
    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().editing; }));
    world->welcome().addPicture(fake::solidPNG(8, 8, 5, 5, 5));
    ASSERT_NO_FATAL_FAILURE(editListed());
    EXPECT_EQ(pruneCount(), 1);
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(stored(), want);

    // Another admin adds a picture while the dialog stands: it is not counted, so it stays.
    world->welcome().addPicture(fake::solidPNG(8, 8, 7, 7, 7));
    key(gfx::Key::Escape);
    ASSERT_NO_FATAL_FAILURE(editListed());
    EXPECT_EQ(pruneCount(), 1);
    const std::string theirs = world->welcome().addPicture(fake::solidPNG(8, 8, 8, 8, 8));
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    EXPECT_EQ(welcome()->state().picMsg, "Deleted 1 picture(s).");
    const auto withTheirs = sorted({inText, "5eed0a11", theirs});
    EXPECT_EQ(stored(), withTheirs);

    // An upload of the editor before is still out: it is in no list, so not counted.
    std::promise<void> upload = heldUploads();
    dropFiles({pictureFile("late.png", fake::solidPNG(4, 4, 1, 2, 3))});
    key(gfx::Key::Escape);
    world->welcome().addPicture(fake::solidPNG(8, 8, 6, 6, 6));
    ASSERT_NO_FATAL_FAILURE(editListed());
    EXPECT_EQ(pruneCount(), 2) << "theirs and the one just added";
    ASSERT_NO_FATAL_FAILURE(confirmDialog());
    ASSERT_TRUE(deleted());
    upload.set_value();
    EXPECT_EQ(requests("POST", "/api/images/prune"), 0u) << "the world's prune would take what no list showed";
    EXPECT_EQ(stored(), want);
}

TEST_F(Welcome, RefusalsShowInTheEditorAndLateAnswersStayOut) {
    signedInAs(true, 2);  // the client believes it; the world does not
    world->welcome().setText("");
    visit();
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return !welcome()->state().picMsg.empty(); }));
    EXPECT_TRUE(welcome()->state().picBad);
    EXPECT_EQ(welcome()->state().picMsg, "Only the world's administrators may change its pictures.");
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(srv.requests("/api/images").size(), 1u) << "a failed load is not asked again by itself";

    clickButton(std::string(desk::socTextArea));  // the editor's text takes the keys
    retype("Hello");
    ASSERT_EQ(welcome()->state().edit->text, "Hello");
    clickButton("Save");
    ASSERT_TRUE(until([&] { return !welcome()->state().saving; }));
    EXPECT_TRUE(welcome()->state().editing) << "the editor stays open with the text";
    EXPECT_EQ(welcome()->state().editErr, "Only the world's administrators may change the welcome message.");
    EXPECT_EQ(welcome()->state().edit->text, "Hello");

    // An upload answered after its editor closed touches neither it nor the next one.
    std::promise<void> release = heldUploads();
    dropFiles({pictureFile("late.png", fake::solidPNG(4, 4, 1, 2, 3))});
    EXPECT_EQ(welcome()->state().picMsg, "Uploading...");
    key(gfx::Key::Escape);
    EXPECT_FALSE(welcome()->state().editing);
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    release.set_value();
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(welcome()->state().edit->text, "") << "the reference stays out of the new editor";
    EXPECT_EQ(welcome()->state().picMsg.find("Added"), std::string::npos) << welcome()->state().picMsg;

    // An answer whose id is not the store's form is not written into the text.
    picPost = [](const platform::Context&, const std::string&, const std::string&, const std::string&,
                 const std::string&) -> platform::Expect<nlohmann::json> {
        return nlohmann::json{{"id", "../../api/x"}};
    };
    // "Added." stands until the list asked for after the upload comes back (refused
    // here): the world holds that answer until the test has seen it.
    auto lists = holdRequests("GET", "/api/images");
    dropFiles({pictureFile("odd.png", fake::solidPNG(4, 4, 1, 2, 3))});
    ASSERT_TRUE(until([&] { return welcome()->state().picMsg == "Added."; })) << welcome()->state().picMsg;
    EXPECT_EQ(welcome()->state().edit->text, "");
    lists();
    ASSERT_TRUE(until([&] {
        return !welcome()->state().picsBusy &&
               welcome()->state().picMsg == "Only the world's administrators may change its pictures.";
    })) << welcome()->state().picMsg;

    // Refused before anything is sent: too large, empty, not a picture.
    struct {
        std::string bytes;
        const char* said;
    } refused[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(picUploadMax, 'x'), "x.png: A picture can be at most 512 KB."},
        {"", "x.png: A picture can be at most 512 KB."},
        {"GIF89a...", "x.png: Only PNG and JPEG pictures can be added."},
    };
    for (const auto& r : refused) {
        dropFiles({pictureFile("x.png", r.bytes)});
        EXPECT_EQ(welcome()->state().picMsg, r.said);
        EXPECT_TRUE(welcome()->state().picBad);
    }
    fillField(welPathID, "  \"" + (pics / "none.png").string() + "\"  ");
    clickButton("Add picture");
    EXPECT_EQ(welcome()->state().picMsg, "That file cannot be found.");
    fillField(welPathID, "   ");
    clickButton("Add picture");
    EXPECT_EQ(welcome()->state().picMsg, "Type the path of a picture file, or drop one on the window.");

    // A picture whose id could leave its path segment: the world lists it, the
    // panel offers no way to delete it, and nothing is sent.
    srv.reply("GET", "/api/images",
              fake::Reply::json(200, {{"images", nlohmann::json::array({{{"id", "../me"},
                                                                           {"in_use", false},
                                                                           {"w", 4},
                                                                           {"h", 4},
                                                                           {"size", 64}}})},
                                      {"bytes", 64},
                                      {"max_bytes", 4194304}}));
    key(gfx::Key::Escape);
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    EXPECT_TRUE(welcome()->state().pics.pics.empty());
    tick();
    EXPECT_EQ(ui().paneButtons.find("Delete"), nullptr) << "no picture to delete";
    clickButton("Delete unused pictures");
    EXPECT_FALSE(dlg().isOpen()) << "nothing listed is unused";
    for (const auto& r : srv.requests()) EXPECT_NE(r.method, "DELETE") << r.path;
}

// A save still out when the editor is closed and opened again keeps Save off
// until it is answered, and the editor opened meanwhile, still as it opened,
// then holds what was saved: pressing Save there never sends the text from
// before the first save back. One already changed keeps what was typed.
TEST_F(Welcome, ASaveOutAcrossAReopenKeepsSaveOffAndTheNewEditorOnWhatWasSaved) {
    adminHere();
    for (const bool typedMeanwhile : {false, true}) {
        SCOPED_TRACE(typedMeanwhile ? "typed in the new editor" : "the new editor as it opened");
        world->welcome().setText("Old words.");
        ASSERT_NO_FATAL_FAILURE(editAfterVisit());
        clickButton(std::string(desk::socTextArea));
        retype("New words.");
        auto saves = holdOrders("welcome_set");
        const std::size_t before = sent("welcome_set");
        clickButton("Save");
        ASSERT_TRUE(until([&] { return sent("welcome_set") > before; }));
        key(gfx::Key::Escape);
        ASSERT_NO_FATAL_FAILURE(editListed());
        EXPECT_TRUE(welcome()->state().saving) << "Save waits for the save still out";
        EXPECT_EQ(editText(), "Old words.");
        if (typedMeanwhile) {
            clickButton(std::string(desk::socTextArea));
            retype("Third words.");
        }
        saves();
        ASSERT_TRUE(until([&] { return !welcome()->state().saving; }));
        EXPECT_EQ(world->welcome().text(), "New words.");
        EXPECT_TRUE(welcome()->state().editing);
        EXPECT_EQ(editText(), typedMeanwhile ? "Third words." : "New words.");
        key(gfx::Key::Escape);
    }
}

// A folder of pictures dropped at once: the uploads wait their turn and only
// a few are out at a time; the status counts what was added and names every
// file that was refused, here or by the world.
TEST_F(Welcome, DroppedPicturesQueueAndEachFailureIsNamed) {
    adminHere();
    world->welcome().setText("");
    visit();
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    std::vector<std::string> drop{pictureFile("anim.png", "GIF89a\x01\0\x01\0\0\0;")};
    for (int i = 0; i < 12; ++i)
        drop.push_back(pictureFile("p" + std::to_string(i) + ".png", fake::solidPNG(4, 4, std::uint8_t(i), 2, 3)));
    const std::string refusedBytes = fake::solidPNG(4, 4, 9, 9, 9);
    drop.push_back(pictureFile("full.png", refusedBytes));

    struct counts {
        std::atomic<int> out{0}, most{0}, posts{0};
    };
    auto c = std::make_shared<counts>();
    std::promise<void> release;
    auto gate = release.get_future().share();
    picPost = [c, gate, refusedBytes](const platform::Context&, const std::string&, const std::string&,
                                      const std::string&, const std::string& bytes) -> platform::Expect<nlohmann::json> {
        const int now = ++c->out;
        for (int m = c->most; now > m && !c->most.compare_exchange_weak(m, now);) {
        }
        ++c->posts;
        gate.wait();
        --c->out;
        if (bytes == refusedBytes) return platform::fail("the store is full");
        static std::atomic<int> next{0};
        char id[9];
        std::snprintf(id, sizeof id, "%08x", 0xa0000000u + unsigned(next++));
        return nlohmann::json{{"id", id}};
    };
    dropFiles(drop);
    const std::string gif = "anim.png: Only PNG and JPEG pictures can be added.";
    ASSERT_TRUE(until([&] { return c->posts.load() >= picUploadsAtOnce; }));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(c->posts.load(), picUploadsAtOnce) << "the rest wait while the first are out";
    EXPECT_EQ(welcome()->state().picQueue.size(), drop.size() - 1 - picUploadsAtOnce);
    EXPECT_EQ(welcome()->state().picMsg, "Uploading 13 pictures... " + gif);
    release.set_value();
    ASSERT_TRUE(until([&] { return welcome()->state().picQueue.empty() && welcome()->state().picsOut == 0; }));
    EXPECT_EQ(c->posts.load(), 13) << "every picture went up once; the GIF never did";
    EXPECT_LE(c->most.load(), picUploadsAtOnce);
    EXPECT_EQ(welcome()->state().picMsg, "Added 12 pictures. " + gif + " full.png: The picture could not be uploaded.");
    EXPECT_TRUE(welcome()->state().picBad);
}

// The window hands on a drop's files a frame apart, and here the world has
// answered each before the next comes: the queue runs dry between files of one
// drop. Each drop is still one account, standing until the next: what was
// added, and every file that was not, by name and reason. A folder or a file
// that cannot be read in the drop passes without a word.
TEST_F(Welcome, EachDropIsOneAccountHoweverItsFilesCome) {
    adminHere();
    world->welcome().setText("");
    visit();
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    auto png = [&](const std::string& name, int side) {
        return pictureFile(name, fake::solidPNG(side, side, std::uint8_t(name.size()), std::uint8_t(side), 3));
    };
    const std::string big = png("big.png", 530);  // some 840 KB
    const std::string gif = pictureFile("anim.gif", "GIF89a\x01\0\x01\0\0\0;");
    const std::string txt = pictureFile("notes.txt", "a note, not a picture");
    const std::string fakePNG = pictureFile("fake.png", "a note named like a picture");
    const std::string folder = (pics / "folder").string(), pipe = (pics / "pipe.png").string();
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << "a file that cannot be read as a picture";
    std::vector<std::string> large;  // some 480 KB each: the store takes eight
    for (int i = 1; i <= 9; ++i) large.push_back(png("r" + std::to_string(i) + ".png", 400));
    const std::string tooLarge = "A picture can be at most 512 KB.", notPicture = "Only PNG and JPEG pictures can be added.";

    struct drop {
        const char* what;
        std::vector<std::string> files;
        std::string status;
    };
    const drop drops[] = {
        {"pictures with refusals between them",
         {png("g1.png", 4), png("g2.png", 5), big, gif, txt, png("g3.png", 6), fakePNG, png("g4.png", 7),
          png("g5.png", 8)},
         "Added 5 pictures. big.png: " + tooLarge + " anim.gif, notes.txt, fake.png: " + notPicture},
        {"two refusals", {big, gif}, "big.png: " + tooLarge + " anim.gif: " + notPicture},
        {"a refusal, a folder, a file that cannot be read and a picture", {txt, folder, pipe, png("p1.png", 4)},
         "Added p1.png. notes.txt: " + notPicture},
        {"more than the store has room for", large, "Added 8 pictures. r9.png: The picture store is full."},
    };
    auto& in = gfx::input();
    for (const auto& d : drops) {
        SCOPED_TRACE(d.what);
        // As the window gives a drop: its marks around the files, a file a frame.
        in.queue(gfx::InputEvent::dropBegin());
        for (const auto& f : d.files) in.queue(gfx::InputEvent::drop(f));
        in.queue(gfx::InputEvent::dropEnd());
        while (in.hasQueued()) {
            in.takeQueued();
            tick();
            ASSERT_TRUE(until([&] {
                const auto& st = welcome()->state();
                return st.picsOut == 0 && st.picQueue.empty() && !st.picsBusy;
            }));
        }
        EXPECT_EQ(welcome()->state().picMsg, d.status);
        EXPECT_EQ(welcome()->state().picBad, d.status.find(": ") != std::string::npos);
    }
    EXPECT_EQ(world->welcome().pictures().size(), 1u + 5 + 1 + 8) << "the seed, then what each drop added";
}

// No task can start (the process at its limit of threads): no upload is lost
// without a word, each is named; the next drop starts a fresh account. With
// one upload out, the others wait for it instead.
TEST_F(Welcome, UploadsThatCannotStartAreNamed) {
    adminHere();
    world->welcome().setText("");
    visit();
    ASSERT_NO_FATAL_FAILURE(editWelcome());
    ASSERT_TRUE(until([&] { return welcome()->state().picsLoaded; }));
    std::vector<std::string> drop;
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        drop.push_back(pictureFile(n, fake::solidPNG(4, 4, 1, 2, 3)));
    hooks.keep(platform::startThread);
    platform::startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    dropFiles(drop);
    platform::startThread = [](std::function<void()> fn) { return std::thread(std::move(fn)); };
    EXPECT_EQ(welcome()->state().picMsg, "a.png, b.png, c.png, d.png, e.png: The upload could not be started.");
    EXPECT_TRUE(welcome()->state().picBad);
    EXPECT_EQ(welcome()->state().picsOut, 0);
    EXPECT_TRUE(welcome()->state().picQueue.empty());

    picPost = [](const platform::Context&, const std::string&, const std::string&, const std::string&,
                 const std::string&) -> platform::Expect<nlohmann::json> { return nlohmann::json{{"id", "0a1b2c3d"}}; };
    dropFiles({pictureFile("again.png", fake::solidPNG(4, 4, 1, 2, 3))});
    ASSERT_TRUE(until([&] { return welcome()->state().picsOut == 0; }));
    EXPECT_EQ(welcome()->state().picMsg, "Added.");
    EXPECT_FALSE(welcome()->state().picBad);

    std::promise<void> release = heldUploads();
    dropFiles({pictureFile("first.png", fake::solidPNG(4, 4, 1, 2, 3))});
    ASSERT_EQ(welcome()->state().picsOut, 1);
    platform::startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    dropFiles({pictureFile("second.png", fake::solidPNG(4, 4, 1, 2, 3)),
               pictureFile("third.png", fake::solidPNG(4, 4, 1, 2, 3))});
    platform::startThread = [](std::function<void()> fn) { return std::thread(std::move(fn)); };
    EXPECT_EQ(welcome()->state().picQueue.size(), 2u) << "they wait for the one out";
    EXPECT_EQ(welcome()->state().picMsg, "Uploading 3 pictures...");
    release.set_value();
    ASSERT_TRUE(until([&] { return welcome()->state().picsOut == 0 && welcome()->state().picQueue.empty(); }));
    EXPECT_EQ(welcome()->state().picMsg, "Added.");
}

}  // namespace
