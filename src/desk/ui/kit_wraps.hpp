// The kit's wrapped texts (kit.wrap) are held to the kit wraps' byte budget:
// at a frame's end past it, the texts used longest ago go.
#pragma once

namespace desk {

// Forgets every wrapped text (a new screen wraps its own).
void forgetWraps();

}  // namespace desk
