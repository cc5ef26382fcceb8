// Small file helpers for the state folder's files.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// The whole file, refused when it is longer than maxBytes.
Expect<std::string> readFileLimited(const std::string& path, std::size_t maxBytes);
// Writes all of data to fd, going on after interrupted writes.
bool writeAll(int fd, std::string_view data);
// Replaces the file at path with data (owner-only, 0600) through a temporary file in
// the same folder that is flushed and renamed over it: a crash or a full disk leaves
// the old file or the new one, never a part of either. Each write has a temporary
// of its own, so writers of the same file at once never spoil each other's.
Status writeFileAtomic(const std::string& path, std::string_view data);

// A folder for this user's own files: it must be a folder that belongs to this
// user; permissions for anyone else are taken away (0700) when found.
Status ownFolder(const std::string& path);
// readFileLimited for a file of this user's own: a file that belongs to another
// user, or that is not a plain file, is refused (links are not followed);
// permissions for anyone else are taken away (0600) before it is read.
Expect<std::string> readOwnFile(const std::string& path, std::size_t maxBytes);
// Whether fd's file belongs to this user; when it does, permissions for anyone
// else are taken away (0600).
Status keepOwn(int fd, const std::string& path);

}  // namespace platform
