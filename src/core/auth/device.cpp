/*
 * Names this computer to the login server and keeps the folder where that name's source lives.
 * ThisDevice hashes a seed into a fingerprint. The seed is the random id in "device.id" once
 * SetDeviceDir has named a folder, and otherwise the host name with the system and processor
 * words. SetDeviceDir therefore has to run before the first ThisDevice call for the id to count
 * from the start. deviceMu guards the folder, its flag and the cached identity, which are read and
 * written together. Resume, Devices and ForgetDevice pass the caller's token to the session
 * endpoints through a Client.
 */
#include "core/auth/device.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include "platform/encode.hpp"

namespace auth {

const platform::Error ErrDeviceNotVerified = platform::Error::make("auth: the saved sign-in could not be verified");

namespace {

#if defined(_WIN32)
constexpr const char* systemWord = "windows";
#elif defined(__APPLE__)
constexpr const char* systemWord = "darwin";
#else
// This word goes into the host-based seed and the shown name, so changing it changes the
// fingerprint of a device that has no installation id.
constexpr const char* systemWord = "linux";
#endif

#if defined(__aarch64__)
constexpr const char* archWord = "arm64";
#else
constexpr const char* archWord = "amd64";
#endif

// Lower-cases code point by code point with simple mappings, independent of the locale. The result
// can differ in byte length from the input.
std::string lowerCase(std::string_view s) {
    std::string out;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        // Gives the bytes read, or a negative value for invalid UTF-8. The branch below then moves
        // on by one byte, so the loop always ends.
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {  // a stray byte stays as it is
            out += static_cast<char>(*p);
            ++p;
            --left;
            continue;
        }
        // Four bytes is the longest UTF-8 form of a code point.
        utf8proc_uint8_t buf[4];
        utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
        p += n;
        left -= n;
    }
    return out;
}

// Accepts just the form installID writes: 16 bytes as 32 lower-case hex digits. Upper-case digits
// fail, and installID then makes a new id.
bool isInstallID(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string defaultHostName() {
    // Zero-filled and offered one byte short, so a host name that is cut off still ends in a zero.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return std::string(buf, ::strnlen(buf, sizeof buf));
}

// The device state: set once at start, read by every request's transport.
std::mutex deviceMu;
std::string deviceDir;
// Kept apart from deviceDir because an empty folder is a valid setting that means the default one.
bool deviceSet = false;
std::optional<DeviceInfo> deviceInfo;

// Percent-encodes bytes other than the unreserved URL characters, so the text stays one path
// segment: "a/b" becomes "a%2Fb".
std::string escapeSegment(std::string_view s) {
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F and is a valid index
    // below.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
        }
    }
    return out;
}

// The resume reply wraps the account in an object under "account".
struct resumeAnswer {
    Account account;
};
struct sessionsAnswer {
    std::vector<DeviceSession> sessions;
};

}  // namespace

const char* SystemWord() { return systemWord; }
const char* ArchWord() { return archWord; }
}  // namespace auth

QV_JSON_FIELDS(auth::resumeAnswer, field("account", &auth::resumeAnswer::account))
QV_JSON_FIELDS(auth::sessionsAnswer, field("sessions", &auth::sessionsAnswer::sessions))

namespace auth {

// An empty function is allowed too: ThisDevice then treats the host name as empty.
std::function<std::string()> hostName = defaultHostName;


std::string DeviceSession::Name() const {
    if (!Device.empty()) return Device;
    if (!Label.empty()) return Label;
    return "(unnamed device)";
}

std::string StateDir(const std::string& folder) {
    // A given folder is used as it stands, without "Quorvane" added. With only HOME=/home/me set,
    // the result is "/home/me/.config/Quorvane".
    if (!folder.empty()) return folder;
    std::string config;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        config = x;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        config = std::string(home) + "/.config";
    }
    if (config.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        config = tmp && tmp[0] != '\0' ? tmp : "/tmp";
    }
    while (config.size() > 1 && config.back() == '/') config.pop_back();
    return config + "/Quorvane";
}

platform::Status MakeStateDir(const std::string& folder) {
    std::string dir = StateDir(folder);
    // Create each missing part in turn, so that every new folder is owner-only.
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        // Stops at each "/" and at the end: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
        // Starting at 1 skips the root.
        if (i != dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        // A part that already exists keeps its mode; only the complete path is put to ownFolder
        // afterwards.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return platform::fail("auth: cannot create " + part + ": " + std::strerror(errno));
    }
    if (auto st = platform::ownFolder(dir); !st) return platform::fail(platform::Error::wrap("auth", st.error()));
    return {};
}

platform::Expect<std::string> readStateFile(const std::string& folder, const char* name, std::size_t maxBytes) {
    const std::string dir = StateDir(folder);
    // A folder or file that someone else placed is never trusted, not even for reading.
    if (auto st = platform::ownFolder(dir); !st) return platform::fail(platform::Error::wrap("auth", st.error()));
    // The size limit is passed on to the reader, so the caller decides how much it is willing to
    // take in.
    auto text = platform::readOwnFile(dir + "/" + name, maxBytes);
    if (!text) return platform::fail(platform::Error::wrap("auth", text.error()));
    return text;
}

std::string installID(const std::string& folder) {
    const std::string path = StateDir(folder) + "/device.id";
    // A file that is missing, refused, too long or malformed is not an error here; a fresh id is
    // made instead.
    if (auto text = readStateFile(folder, "device.id", 4096)) {  // no id is this long
        std::string id = trimSpace(*text);
        if (isInstallID(id)) return id;
    }
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) return {};
    std::string id = platform::hexEncode(raw, sizeof raw);
    if (!MakeStateDir(folder)) return {};
    // O_NOFOLLOW refuses a symbolic link as the last part, and O_NONBLOCK keeps a named pipe from
    // hanging the call. O_TRUNC is left out because the file's ownership is not yet known.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return {};
    // Emptied only once it is known to be ours.
    bool ok = platform::keepOwn(fd, path) && ::ftruncate(fd, 0) == 0 && platform::writeAll(fd, id + "\n");
    // close comes first in the expression, so the descriptor is released even when writing failed,
    // and its own error counts as well.
    ok = ::close(fd) == 0 && ok;
    // An id that could not be stored is not handed out, since the next run would make a different
    // one and the fingerprint would change.
    return ok ? id : std::string();
}

void SetDeviceDir(const std::string& folder) {
    std::lock_guard lk(deviceMu);
    deviceDir = folder;
    deviceSet = true;
    deviceInfo.reset();
}

DeviceInfo ThisDevice() {
    // Held during the whole computation, including the hostName call, so that concurrent first
    // callers wait and get the same identity. hostName must not call back into ThisDevice or
    // SetDeviceDir.
    std::lock_guard lk(deviceMu);
    if (deviceInfo) return *deviceInfo;

    std::string host = lowerCase(trimSpace(hostName ? hostName() : std::string()));
    // For example "qv-device-v1|linux|amd64|myhost". Any change to this text gives such a device a
    // new fingerprint.
    std::string seed = std::string("qv-device-v1|") + systemWord + "|" + archWord + "|" + host;
    if (deviceSet) {
        // The id replaces the host seed completely, so renaming the computer keeps the
        // fingerprint. When no id can be had, the host seed stays.
        if (std::string id = installID(deviceDir); !id.empty()) seed = "qv-device-v2|" + id;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(seed.data(), seed.size(), digest, &len, EVP_sha256(), nullptr);

    DeviceInfo info;
    // The first 12 of the 32 digest bytes give the 24 hex digits of FP.
    info.FP = platform::hexEncode(digest, 12);
    info.Name = (host.empty() ? std::string("this computer") : host) + " (" + systemWord + ")";
    deviceInfo = info;
    return info;
}

platform::Expect<Account> Resume(const Client& c, const platform::Context& ctx, const std::string& token,
                                 const DeviceInfo& dev) {
    resumeAnswer out;
    platform::json body = {{"device", {{"fp", dev.FP}}}};
    if (auto st = c.Do(ctx, "POST", "/api/session/resume", body, token, out); !st) {
        // Only these two refusals become ErrDeviceNotVerified. Other errors pass through
        // unchanged, so a caller can tell a refused sign-in from a failed request.
        if (auto api = st.error().as<APIError>(); api && (api->Status == 401 || api->Status == 403))
            return platform::fail(ErrDeviceNotVerified);
        return platform::fail(st.error());
    }
    return out.account;
}

platform::Expect<std::vector<DeviceSession>> Devices(const Client& c, const platform::Context& ctx,
                                                     const std::string& token) {
    sessionsAnswer out;
    QV_TRY_STATUS(c.Do(ctx, "GET", "/api/sessions", std::nullopt, token, out));
    return out.sessions;
}

platform::Status ForgetDevice(const Client& c, const platform::Context& ctx, const std::string& token,
                              const std::string& id) {
    // The id is escaped so that a "/" or "?" in it cannot change which path is addressed.
    return c.Do(ctx, "DELETE", "/api/sessions/" + escapeSegment(id), std::nullopt, token);
}

}  // namespace auth
