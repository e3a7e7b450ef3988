#pragma once

#include <QByteArray>

// Little-endian numbers written over bytes of a fixed-size message; the message must already be long enough.
inline void putU32le(QByteArray& message, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        message[offset + i] = char((value >> (8 * i)) & 0xFF);
}

inline void putU16le(QByteArray& message, int offset, quint16 value)
{
    message[offset] = char(value & 0xFF);
    message[offset + 1] = char(value >> 8);
}
