// Installing a downloaded release: the swap of the running executable (the
// previous one kept as ".old"), the restart with the same arguments, and the
// clean-up of what a swap leaves behind at the next start.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace update {

// The running executable's path as the system reports it (links not resolved).
extern std::function<platform::Expect<std::string>()> executablePath;
// Starts the program at path with args (without the program's own name) and
// does not wait for it.
extern std::function<platform::Status(const std::string& path, const std::vector<std::string>& args)> startProgram;
// This process's arguments, without the program's own name (set by main).
void SetArguments(std::vector<std::string> args);

// The running executable's path followed by ".new".
platform::Expect<std::string> NewFilePath();
// Moves exe aside to exe + ".old" and newPath into its place; on failure the
// previous executable is put back.
platform::Status Swap(const std::string& exe, const std::string& newPath);
// Swaps newPath in for the running executable and starts it; when it cannot be
// started the previous executable is put back. The caller then ends this process.
platform::Status Apply(const std::string& newPath);
// Removes path, trying up to tries times wait apart (the waits end early when
// ctx ends); true when it is gone.
bool removeWhenFree(const std::string& path, const std::function<bool(const std::string&)>& remove, int tries,
                    std::chrono::milliseconds wait, const platform::Context& ctx = platform::Context::background());
// At start: removes the executable's ".new" now and its ".old" in the background.
void CleanupOld();

}  // namespace update
