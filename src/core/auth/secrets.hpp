// Sealed local secrets in the state folder: the saved sign-in ("signin.json")
// and the access pass of a closed test ("access.json").
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace auth {

// The build's sealing entropy (30 ASCII characters); another value cannot open our files.
extern const std::string_view entropyBlob;

// Seals bytes for this user on this machine ("auth: nothing to protect" for none).
platform::Expect<std::string> protect(std::string_view data);
// Opens a sealed blob ("auth: empty blob" for none).
platform::Expect<std::string> unprotect(std::string_view blob);

// Seals data into {"v":2,"dpapi":...} at path via path + ".tmp" (0600) and a rename;
// on failure nothing is written and no ".tmp" stays behind.
platform::Status writeSecret(const std::string& path, std::string_view data);

struct SecretText {
    std::string data;
    bool plain = false;  // the file was not sealed (written by an older version)
};
// Reads and opens a sealed file; any other content is returned as plain. A file
// of another user is refused; one open to others is kept to its owner first.
platform::Expect<SecretText> readSecret(const std::string& path);

// The saved sign-in of a remembered device.
struct Saved {
    std::string LoginURL;
    std::string Token;
    std::string Username;
    std::int64_t Expires = 0;  // Unix ms; 0 or less: no limit

    // Writes it sealed to "signin.json" in folder's state folder.
    platform::Status Save(const std::string& folder) const;
};

// The saved sign-in when one is there, readable and not expired; an expired file is removed.
std::optional<Saved> LoadSaved(const std::string& folder);
// Whether a saved sign-in file is there at all (nothing is opened).
bool HasSaved(const std::string& folder);
void ClearSaved(const std::string& folder);

// Keeps the access pass of loginURL sealed in "access.json".
platform::Status SaveAccess(const std::string& folder, const std::string& loginURL, const std::string& pass);
// The pass saved for the same login (sameLogin), else empty.
std::string LoadAccess(const std::string& folder, const std::string& loginURL);
void ClearAccess(const std::string& folder);

// Equal after trimming blanks and every trailing "/", without regard to case.
bool sameLogin(std::string_view a, std::string_view b);

}  // namespace auth

QV_JSON_FIELDS(auth::Saved, field("login_url", &auth::Saved::LoginURL), field("token", &auth::Saved::Token),
               field("username", &auth::Saved::Username), field("expires_at", &auth::Saved::Expires))
