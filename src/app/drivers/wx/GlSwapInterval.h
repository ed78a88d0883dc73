#pragma once
// The vertical-blank wait of the GL back-ends: the swap interval of the current GLX context.

// Makes buffer swaps of the current context wait for the display's refresh (on) or not.
// False when no GLX context is current or the driver offers no swap-interval extension
// (the swaps then never wait).
bool setGlSwapInterval(bool waitForRefresh);
