// The form page: one full-window screen for every change of the account (a
// title, an explanation, fixed lines, a QR picture with its key, one-line
// fields, submit and cancel, a status line) whose work runs in the background.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/account.hpp"
#include "core/auth/device.hpp"
#include "core/auth/qr.hpp"
#include "desk/game.hpp"
#include "desk/ui/field.hpp"

namespace desk {

class formScene final : public scene, public std::enable_shared_from_this<formScene> {
public:
    std::string title, intro;
    std::vector<field> fields;
    std::string submit, cancel;  // button labels; empty: no such button
    std::vector<std::string> lines;
    std::string secret;
    std::optional<Image> qr;
    bool busy = false;
    std::string status;
    bool bad = false;
    std::function<void(Game&, formScene&)> onSubmit;
    std::function<void(Game&)> onCancel;

    struct geometry {
        rect panel;
        std::vector<std::string> introLines;
        double picY = 0, secretY = 0, linesY = 0;
        std::vector<rect> boxes;
        rect submitBox, cancelBox;
        double statusTop = 0;
    };
    geometry layout(const Game& g) const;

    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;

    // Runs work in the background (180 s) and hands its outcome to after on the
    // frame loop, while this form is still the current screen.
    void run(Game& g, std::string working, std::function<platform::Status(const platform::Context&)> work,
             std::function<void(Game&, formScene&, const platform::Error&)> after);
    // run, ending the form with doneText when the work succeeds and showing the error otherwise.
    void runThenDone(Game& g, std::string working, std::function<platform::Status(const platform::Context&)> work,
                     std::string doneText);
    // The field's text trimmed; "" for an index outside the list.
    std::string value(std::size_t i) const;
    void setStatus(std::string text, bool isBad);
    // Ends a successful form: only the status (good) and the cancel button stay.
    void done(std::string text);
};

// A black-on-white QR picture, s pixels a module, with a quiet zone of 4 modules.
Image qrImage(const auth::QRGrid& grid, int scale);

// A code field and a masked password field of the account forms.
field codeBox(std::string label);
field passwordBox(std::string label);

// The builders; each returns the form (the caller makes it current).
std::shared_ptr<formScene> startTwoFactorForm(Game& g, const auth::Account& a);
std::shared_ptr<formScene> confirmTwoFactorForm(Game& g, const auth::Account& a, const auth::TwoFactorSetup& setup);
std::shared_ptr<formScene> recoveryCodesForm(Game& g, const std::vector<std::string>& codes);
std::shared_ptr<formScene> disableTwoFactorForm(Game& g, const auth::Account& a);
std::shared_ptr<formScene> changePasswordForm(Game& g, const auth::Account& a);
std::shared_ptr<formScene> changeEmailForm(Game& g, const auth::Account& a);
std::shared_ptr<formScene> forgetDeviceForm(Game& g, const auth::DeviceSession& d);

}  // namespace desk
