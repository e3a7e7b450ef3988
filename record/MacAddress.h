#pragma once

#include <QString>
#include <array>
#include <optional>

// A MAC text a device sent, usable as a record's identity: six hexadecimal pairs separated by ':' or '-' (one
// separator throughout), any letter case, not all zero, and an individual address: a device's own MAC never has
// the group bit (the lowest bit of its first byte) set, which also rules out all FF. Junk datagrams and cleared or
// broadcast fields fail this, so they never become devices.
bool isUsableMac(const QString& text);

// The six bytes of a MAC text of six hexadecimal pairs separated by ':' or '-' (one separator throughout, any letter
// case); nothing for any other text.
std::optional<std::array<quint8, 6>> macBytes(const QString& text);
