/*
 * Builds the form through which a player account is created, and words the errors of that request.
 * The submit handler checks the name, copies the login address and token, and gives the form one
 * callback that makes the request and one that handles its result. A failed result goes through
 * personaError, so the form shows a sentence where a known error code came back.
 */
#include "desk/screens/persona.hpp"

#include <utf8proc.h>

#include "core/game/http.hpp"
#include "core/game/worlds.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "platform/utf8.hpp"

namespace desk {


std::string personaError(const platform::Error& err) {
    if (const auto* e = err.as<game::Error>()) {
        if (e->Code == "persona_exists") return "You already have a player account.";
        if (e->Code == "username_taken") return "That username is already taken. Choose another.";
        if (!e->Message.empty()) {
            // Decoded to code points so that a first letter of several bytes is upper-cased as a
            // whole. "name too short" becomes "Name too short"; a character without an upper case
            // stays as it is.
            auto runes = platform::utf8::decode(e->Message);
            runes[0] = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(runes[0])));
            return platform::utf8::encode(runes);
        }
    }
    return "Could not create it: " + err.text();
}

void personaForm(Game& g) {
    auto f = std::make_shared<formScene>();
    f->title = "Create your player account";
    f->intro =
        "A player account of your own, to play a world like any player instead of as the Admin. It needs a username "
        "that nobody else has. You enter it from the list of worlds (\"Join as <username>\"); it has no password of "
        "its own.";
    field name;
    name.label = "Username for the player account";
    name.max = 20;
    name.focused = true;
    f->fields.push_back(std::move(name));
    f->submit = "Create";
    f->cancel = "Back";
    f->onCancel = [](Game& g) { backToAccount(g); };
    f->onSubmit = [](Game& g, formScene& form) {
        // 0 is the position in f->fields, where the username is the only entry. A field pushed
        // before it would shift this index.
        const std::string n = form.value(0);
        if (n.empty()) return form.setStatus("Choose a username.", true);
        const std::string url = g.sess.LoginURL, token = g.sess.Token;
        form.run(
            g, "Creating...",
            [url, token, n](const platform::Context& ctx) -> platform::Status {
                QV_TRY_STATUS(game::CreatePersona(ctx, url, token, n));
                return {};
            },
            [n](Game&, formScene& form, const platform::Error& err) {
                if (err) return form.setStatus(personaError(err), true);
                form.done("Your player account " + platform::utf8::quote(n) + " is ready. Choose a world and pick \"Join as " + n +
                          "\".");
            });
    };
    g.show(f);
}

}  // namespace desk
