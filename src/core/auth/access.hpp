// The access pass of a closed test, held for the whole process: every request
// to the login server carries it.
#pragma once
#include <string>

namespace auth {

// Stores the pass (empty for none); safe from any thread.
void SetAccessPass(std::string pass);
// The pass held now (empty when none was set).
std::string AccessPass();

}  // namespace auth
