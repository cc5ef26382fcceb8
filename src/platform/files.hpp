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
// the old file or the new one, never a part of either.
Status writeFileAtomic(const std::string& path, std::string_view data);

}  // namespace platform
