// Modal dialogs: the slot every one is held in and the box it is drawn in,
// and the kit's own dialog: a question, optionally one line of text, and
// Cancel and a confirming button. It lies over the whole window and takes all
// of the kit's input while it is open.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "desk/ui/dialog_wait.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

// A button of a dialog with its action, run after the dialog closed.
struct dialogButton {
    std::string label;
    std::function<void()> fn;  // none: the button only closes the dialog
};

// A modal dialog's slot: at most one dialog open, the one asked last. An
// answer runs after its dialog closed, so it may open the next one. Every
// dialog open is counted (dialog_wait.hpp): answers to requests sent before
// it wait until it closes.
template <class D>
class modalSlot {
public:
    modalSlot() = default;
    modalSlot(D d) { open(std::move(d)); }
    modalSlot(const modalSlot& o) : open_(o.open_), mark_(o.open_ ? o.mark_ : 0) { held(); }
    modalSlot& operator=(const modalSlot& o) {
        if (this != &o) {
            close();
            open_ = o.open_;
            mark_ = o.mark_;
            held();
        }
        return *this;
    }
    ~modalSlot() { close(); }
    bool isOpen() const { return open_.has_value(); }
    bool has_value() const { return isOpen(); }
    explicit operator bool() const { return isOpen(); }
    // The open dialog, or null; its content may be changed until it closes.
    D* shown() { return open_ ? &*open_ : nullptr; }
    const D* shown() const { return open_ ? &*open_ : nullptr; }
    D* operator->() { return shown(); }
    const D* operator->() const { return shown(); }
    D& operator*() { return *open_; }
    // Opens d in place of an open dialog, which gets no answer.
    void open(D d) {
        close();
        open_ = std::move(d);
        mark_ = dialogOpens();
    }
    modalSlot& operator=(D d) {
        open(std::move(d));
        return *this;
    }
    void close() {
        if (!open_) return;
        open_.reset();
        dialogCloses(mark_);
    }
    void reset() { close(); }
    // Closes the dialog, then runs answer (taken by value: the dialog may hold it).
    template <class F>
    void closeThen(F answer) {
        close();
        if constexpr (std::is_constructible_v<bool, F&>) {
            if (answer) answer();
        } else {
            answer();
        }
    }

private:
    // A copy of an open dialog is open as long as it lives, under the same mark.
    void held() {
        if (!open_) return;
        dialogHeldAgain(mark_);
    }
    std::optional<D> open_;
    std::uint64_t mark_ = 0;
};

// The box of a dialog w by h, centred over the window (winW by winH) that it
// dims with veil, framed in gold `frame` pixels wide.
rect drawModalBox(Image& dst, double winW, double winH, double w, double h, Color veil, double frame);

struct modalState {
    std::string text;  // the question
    std::string ok;    // the confirming button's label
    std::string kind;  // "good", "danger" or "" (plain)
    bool input = false;
    std::string hint;  // the text box's label
    std::function<void(bool ok, const std::string& text)> done;
    bool armed = false;  // drawn once: its buttons count from now on

    // One tick of input, in place of the kit's own.
    void update();
    // Closes the dialog, then answers done (which may open the next one).
    void finish(bool ok);
};

// The text box's field id and its limit in runes.
inline constexpr std::string_view modalInputID = "modal.input";
inline constexpr int modalInputMax = 200;

// Opens a dialog (replacing an open one without answering it).
void ask(std::string_view text, std::string_view okLabel, std::string_view kind, bool withInput, std::string_view hint,
         std::function<void(bool, const std::string&)> done);
// A dialog without a text box; yes runs when it is confirmed.
void confirm(std::string_view text, std::string_view okLabel, std::string_view kind, std::function<void()> yes);
// Draws the open dialog over a window of w by h and tests its buttons; last in a frame.
void drawModal(Image& dst, int w, int h);
// A dialog button: face by kind, hover, label; true when this frame's click is on it.
bool modalButton(Image& dst, const rect& r, std::string_view label, std::string_view kind);
// Answers the open dialog as its confirming button (ok) or Cancel would;
// nothing when none is open. For what drives the screens without a pointer.
void answerDialog(bool ok);

// A screen that stacks no layers of its own (the console) has the kit's dialog
// as its one layer on top, and these two decide for it as a stack would.
// One tick of the kit's input: the dialog's while one is open, else the
// focused field's. True when the dialog has the tick (it was open as the tick
// began, or is open now): the screen's own keys wait, an Escape that closed
// the dialog included.
bool kitTick();
// Draws the screen, then the dialog over it. While the dialog is open the
// screen's widgets see neither the pointer, the click nor the wheel, and
// underModal() says so to them.
void drawUnderDialog(Image& dst, int w, int h, const std::function<void()>& screen);

}  // namespace desk
