/*
 * Escapes device text for a terminal: a first pass checks whether any character needs escaping and
 * returns the text untouched if none does; otherwise controls become two-digit \xHH, so a tab
 * becomes \x09.
 */
#include "tools/TerminalText.h"

#include <algorithm>

QString terminalText(const QString& text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u >= 0x20 && u != 0x7f && !(u >= 0x80 && u <= 0x9f) && u != '\\';
    });
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
