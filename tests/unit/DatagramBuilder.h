#pragma once

#include <QByteArray>

// Builds a datagram of a given size by writing pieces at offsets; the rest is zero.
class DatagramBuilder
{
public:
    explicit DatagramBuilder(int size) : m_bytes(size, '\0') {}

    // Writes the text and, when it fits, a terminating zero (so a shorter text replaces a longer one).
    DatagramBuilder& text(int offset, const QByteArray& value)
    {
        m_bytes.replace(offset, value.size(), value);
        if (offset + value.size() < m_bytes.size())
            m_bytes[offset + value.size()] = '\0';
        return *this;
    }
    DatagramBuilder& bytes(int offset, std::initializer_list<int> values)
    {
        int at = offset;
        for (const int value : values)
            m_bytes[at++] = char(value);
        return *this;
    }
    DatagramBuilder& u16le(int offset, quint16 value) { return bytes(offset, {value & 0xFF, value >> 8}); }
    DatagramBuilder& u32le(int offset, quint32 value)
    {
        return bytes(offset,
                     {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24)});
    }
    DatagramBuilder& u32be(int offset, quint32 value)
    {
        return bytes(offset,
                     {int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
    }
    QByteArray build() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
