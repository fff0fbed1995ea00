#pragma once

namespace platform {

// True when the program can open a socket at all; the device program refuses to start otherwise.
bool socketLayerWorks();

} // namespace platform
