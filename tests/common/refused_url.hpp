// An address on this machine where nothing answers: its port is held bound and
// never listened on for the rest of the process, so a connection is refused at
// once and no server started later (by this or another test process) can take
// the port over, as it could after a server was started and stopped.
#pragma once
#include <string>

namespace qvtest {

// "http://127.0.0.1:PORT".
std::string refusedURL();

}  // namespace qvtest
