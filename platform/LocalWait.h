#pragma once

// Waits the given time in a local event loop ended by a single-shot timer, so the window keeps painting and
// sockets keep delivering while the caller pauses.
void waitInLocalLoop(int milliseconds);
