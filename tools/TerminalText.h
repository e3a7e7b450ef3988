#pragma once

#include <QString>

// A device text as a terminal shows it: C0 controls, DEL and the C1 range (which some terminals take as the start
// of an escape sequence) as \xHH, and the backslash itself as \\, so that a name cannot set the terminal's title,
// clear the screen or pass for another name. Every character left is printable, so the columns stay aligned.
QString terminalText(const QString& text);
