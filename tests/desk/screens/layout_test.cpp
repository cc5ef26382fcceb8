// The screens before play at the least window size (900 by 600) and with long
// texts: nothing stands outside its panel, the window or over another control.
#include "desk/screens/worlds_scene.hpp"
#include "platform/gfx/text.hpp"
#include "common/road_rig.hpp"

using namespace roadtest;

namespace {

// Shared edges count as inside: a box ending at x 900 fits a window 900 wide, one ending at 901
// does not.
bool inside(const rect& in, const rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
// Looks at heights only, and touching is allowed: an upper box at y 100 with height 40 clears a
// lower one at y 140 but not one at 139. The upper box goes first.
bool below(const rect& upper, const rect& lower) { return upper.y + upper.h <= lower.y; }
std::string show(const rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

// Long, but still required to be shown whole in the sign-in panel, unlike longServerText(), which
// has to be cut.
const std::string resumeFailure =
    "Could not reach the server to check your saved sign-in (Could not reach the server: the server is not "
    "answering. Check your internet connection and try again.). You can sign in with your password, or close the "
    "program and try again later.";

// Sixty times 55 characters, 3300 in all, which is far more than a panel can show, so the layout
// has to shorten it.
std::string longServerText() {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "The server has a great deal to say about this request. ";
    return s;
}

struct size {
    int w, h;
};
// Screenshots are taken only at the first size, where space is tightest; the checks run at both.
constexpr size sizes[] = {{900, 600}, {1280, 720}};

class LayoutTest : public Road {
protected:
    // The game's layout and the image it is drawn into have to change together, or the frame would
    // be laid out for one size and drawn into another.
    void resize(size s) {
        int lw = 0, lh = 0;
        g->Layout(s.w, s.h, lw, lh);
        screen = Image(s.w, s.h);
    }
    // Taken from the game's own width and height after resize(), the same ones the scenes lay
    // themselves out by.
    rect window() const { return {0, 0, double(g->w), double(g->h)}; }
};

TEST_F(LayoutTest, SignInStaysInItsPanelAndClearOfTheFooter) {
    struct state {
        const char* name;
        bool showServer, registering, needCode;
    };
    // Each state shows a different set of controls, and the server box is combined with both of
    // the taller forms.
    const state states[] = {{"sign-in", false, false, false},
                            {"two-factor", false, false, true},
                            {"registration", false, true, false},
                            {"registration with the server box", true, true, false},
                            {"two-factor with the server box", true, false, true}};
    // One status that takes no room, one that must show whole and one that must be cut.
    const std::string statuses[] = {"", resumeFailure, longServerText()};
    for (auto sz : sizes)
        for (const auto& st : states)
            for (const auto& status : statuses) {
                SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " " + st.name + " status of " +
                             std::to_string(status.size()) + " bytes");
                resize(sz);
                // A new scene for each of the 30 combinations, so no field or status is left over
                // from the one before.
                g->scene = newLoginScene(*g);
                auto ls = at<loginScene>();
                ls->showServer = st.showServer;
                ls->registering = st.registering;
                ls->needCode = st.needCode;
                ls->setStatus(status, true);
                tick();
                const auto r = ls->layout(*g);
                const double footer = g->h - 26;  // the top of the footer's line
                EXPECT_TRUE(inside(r.panel, window())) << show(r.panel);
                EXPECT_LE(r.panel.y + r.panel.h, footer) << "the panel covers the footer";
                // Its lower edge works out at r.sub + 22, wherever the panel starts, so the first
                // box must begin below the subtitle.
                rect upper{r.panel.x, r.panel.y, r.panel.w, r.sub + 22 - r.panel.y};  // the name and the subtitle
                // From here on upper is the last control passed. Each next one must lie below it,
                // so checking neighbours in order rules out an overlap between any two.
                for (const rect& box : r.boxes) {
                    // The label stands in the 20 pixels over its box: a box at y 200 with height
                    // 40 is checked as 180 to 240.
                    const rect withLabel{box.x, box.y - 20, box.w, box.h + 20};
                    EXPECT_TRUE(inside(withLabel, r.panel)) << show(box);
                    EXPECT_TRUE(below(upper, withLabel)) << show(box);
                    upper = box;
                }
                // Listed from top to bottom as they stand in the panel; another order here would
                // fail the check against upper.
                for (const rect& c : {r.remember, r.main, r.mode, r.resend}) {
                    EXPECT_TRUE(inside(c, r.panel)) << show(c);
                    EXPECT_TRUE(below(upper, c)) << show(upper) << " over " << show(c);
                    upper = c;
                }
                // Each status line takes 18 pixels, so two lines need 36. An empty status gives a
                // box of no height, which still has to lie inside the panel.
                const rect statusBox{r.panel.x + 30, r.statusY, 420, 18.0 * double(r.status.size())};
                EXPECT_TRUE(below(upper, statusBox));
                EXPECT_TRUE(inside(statusBox, r.panel)) << show(statusBox) << " in " << show(r.panel);
                for (const auto& line : r.status) EXPECT_LE(textWidth(line, 14), 420) << line;
                if (status == resumeFailure) {
                    // Equal to the full wrapping at the same font size and width, so no line was
                    // dropped.
                    EXPECT_EQ(r.status, wrap(status, 14, 420)) << "the whole sentence shows";
                } else if (!status.empty()) {
                    ASSERT_FALSE(r.status.empty());
                    EXPECT_EQ(r.status.back().substr(r.status.back().size() - 3), "...") << "a cut text says so";
                }
                if (sz.w == 900 && status == resumeFailure)
                    shoot(std::string("layout-sign-in-") + st.name + ".png");
            }
}

TEST_F(LayoutTest, HomeKeepsSignOutInTheWindowWithEveryButtonAndNote) {
    struct Case {
        const char* name;
        bool verified, superAdmin, twoFactorRequired;
        std::string note, status;
        // Six rows are Play, Account settings, Admin, Send, Check again and Sign out; a plain
        // verified account has only the first two and the last.
        std::size_t rows;
    };
    const std::string carried =
        "This device could not be remembered (the server does not remember two-factor accounts here, or the "
        "sign-in needs the authenticator code). You will sign in again next time.";
    for (auto sz : sizes)
        for (const auto& c : {
                 Case{"unverified super admin", false, true, false, "", "", 6},
                 Case{"unverified super admin with a status", false, true, false, "",
                      "Too many tries. Wait a few minutes and try again.", 6},
                 Case{"every note and a long status", false, true, true, carried, longServerText(), 6},
                 Case{"plain", true, false, false, "", "", 3},
             }) {
            SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " " + c.name);
            resize(sz);
            store->editAccount("alice", [&](fake::LoginAccount& a) {
                a.verified = c.verified;
                a.superAdmin = c.superAdmin;
                a.twoFactorRequired = c.twoFactorRequired;
            });
            // The wait below needs g->me to come from this case's load, not from the case before.
            g->me.reset();
            g->note = c.note;
            g->sess = session{srv.url(), sessionFor("alice"), "alice@example.com"};
            g->scene = newHomeScene(*g);
            auto home = at<homeScene>();
            ASSERT_TRUE(until([&] { return !home->loading && g->me; }));
            // Set after the load has ended, so that nothing the load writes to the status can
            // replace it.
            home->setStatus(c.status, true);
            tick();
            const auto r = home->layout(*g);
            ASSERT_EQ(r.rows.size(), c.rows);
            EXPECT_TRUE(inside(r.panel, window())) << show(r.panel);
            EXPECT_LE(r.panel.y + r.panel.h, g->h - 26) << "clear of the version line";
            // Notes take 20 pixels a line, and the empty line that closes each note counts as
            // well, so a note of two lines needs 60.
            const double notesEnd = r.notesY + 20.0 * double(r.notes.size());
            EXPECT_LE(notesEnd, r.rows.front().y);
            for (std::size_t i = 0; i < r.rows.size(); ++i) {
                EXPECT_TRUE(inside(r.rows[i], r.panel)) << "row " << i << " " << show(r.rows[i]);
                if (i > 0) {
                    EXPECT_TRUE(below(r.rows[i - 1], r.rows[i])) << "row " << i;
                }
            }
            const rect statusBox{r.panel.x + 30, r.statusY, 460, 18.0 * double(r.status.size())};
            // The status stands under the last button, so a long one may grow only down to the
            // panel's lower edge.
            EXPECT_TRUE(below(r.rows.back(), statusBox));
            EXPECT_TRUE(inside(statusBox, r.panel)) << show(statusBox) << " in " << show(r.panel);
            for (const auto& l : r.notes) EXPECT_LE(textWidth(l, 15), 460) << l;

            // Sign out is the last row, and it works.
            if (sz.w == 900) shoot(std::string("layout-home-") + c.name + ".png");
        }
    // The loops end with the plain account at the larger size, so this presses the last of its
    // three rows. Either the access gate or the sign-in screen may follow.
    clickIn(homeRow(homeRows() - 1));
    EXPECT_TRUE(at<accessScene>() || at<loginScene>());
}

TEST_F(LayoutTest, TheWorldListsStatusLineCoversNoCardAndTheWheelReachesEveryWorld) {
    for (auto sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        resize(sz);
        // Built by hand and filled directly, so the list does not depend on a server's answer.
        auto s = std::make_shared<worldsScene>();
        for (int i = 1; i <= 9; ++i) {
            game::World w;
            w.ID = "w" + std::to_string(i);
            w.Name = "World " + std::to_string(i);
            w.URL = "http://127.0.0.1:1";
            s->worlds.push_back(w);
        }
        s->setStatus("Could not reach the world: the server is not answering.", true);
        g->scene = s;
        tick();
        const auto area = worldsScene::cards(*g);
        const rect status = worldsScene::statusRect(*g);
        // With all nine cards in view there would be nothing to scroll, and the wheel checks below
        // would prove nothing.
        ASSERT_LT(area.fits, 9);
        // Card places are counted from the top of the view, not from the first world, so only the
        // places that fit are checked.
        for (int k = 0; k < area.fits; ++k) {
            EXPECT_TRUE(below(area.card(k), status)) << "card " << k << " " << show(area.card(k));
            EXPECT_TRUE(inside(area.card(k), window()));
        }
        EXPECT_GE(area.card(0).y, 150);
        if (sz.w == 900) shoot("layout-worlds.png");

        // The wheel over the cards brings the last world into reach.
        auto& in = gfx::input();
        in.mouseX = int(area.left + 10);
        in.mouseY = int(area.top + 10);
        // Far more than nine worlds need, so this also checks that scrolling stops at the end. If
        // four cards fit, the first one shown is number 5, counted from 0, and the last is number
        // 8.
        in.wheelY = -20;
        tick();
        EXPECT_EQ(s->firstCard, 9 - area.fits);
        if (sz.w == 900) shoot("layout-worlds-scrolled.png");
        s->persona = game::Persona{};  // a click then only opens the entry picker: no request leaves
        // The lowest visible place holds the world at firstCard + fits - 1, which is index 8
        // whatever the number that fits, hence "w9" below.
        clickIn(area.card(area.fits - 1));
        ASSERT_TRUE(s->asPick);
        EXPECT_EQ(s->asPick->ID, "w9");
        s->asPick.reset();
        // The wheel is turned with the mouse over the cards again, after the click on the lowest
        // one.
        in.mouseX = int(area.left + 10);
        in.mouseY = int(area.top + 10);
        // More than the way back, so the list has to stop at the first world instead of running
        // past it.
        in.wheelY = 30;
        tick();
        EXPECT_EQ(s->firstCard, 0);
    }
}

TEST_F(LayoutTest, TheResumeLineWrapsInsideItsPanel) {
    for (auto sz : sizes)
        for (const std::string& login : {std::string("alice"), std::string("firstname.lastname@example-company.com"),
                                        std::string(300, 'x') + "@example.com",
                                        "a very long name made of many words " + std::string(40, 'y')}) {
            SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " " + login);
            resize(sz);
            // The names reach from five letters to one of 312 characters without a space, which
            // wrapping between words alone could not fit.
            auto s = std::make_shared<resumeScene>(auth::Saved{srv.url(), "t", login, 0});
            g->scene = s;
            tick();
            const auto r = s->layout(*g);
            EXPECT_TRUE(inside(r.panel, window())) << show(r.panel);
            ASSERT_GE(r.lines.size(), 1u);
            // Two lines are the most that may show, so a name too long for them has to be
            // shortened.
            EXPECT_LE(r.lines.size(), 2u);
            for (const auto& l : r.lines) EXPECT_LE(textWidth(l, 17), 420) << l;
            // At 24 pixels a line, two lines end 48 below linesY. The 4 pixels allow for the
            // line's spacing reaching slightly past the top of the note.
            EXPECT_LE(r.linesY + 24.0 * double(r.lines.size()), r.noteY + 4);
            EXPECT_LE(r.noteY + 20, r.panel.y + r.panel.h);
            if (login == "alice") {
                // A short name stays on one line and is shown in full.
                EXPECT_EQ(r.lines, std::vector<std::string>{"Signing you in as alice..."});
            }
            if (sz.w == 900 && login.find("firstname") == 0) shoot("layout-resume.png");
            // The next round's resize() then runs without a scene, and its new one starts from
            // nothing.
            g->scene = nullptr;
        }
}

}  // namespace
