#pragma once

// Registers the program's images (logos, indicators, window icons); safe to call more than once.
void loadScoutrixResources();
