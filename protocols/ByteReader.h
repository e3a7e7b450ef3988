#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bounded reads from a received datagram. Nothing here reads past the end of the data it is given: a field that
// starts beyond the end reads as empty (or as no value), a field cut short reads as far as it goes.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray& data) : m_data(data) {}

    int size() const { return m_data.size(); }
    bool has(int offset, int length) const;

    // Bytes from offset up to the first zero byte, the field's end or the data's end, as Latin-1 text.
    QString text(int offset, int fieldSize) const;
    // The same bytes without conversion.
    QByteArray rawText(int offset, int fieldSize) const;
    // As many bytes of [offset, offset + length) as the data holds.
    QByteArray bytes(int offset, int length) const;

    std::optional<quint8> u8(int offset) const;
    std::optional<quint16> u16le(int offset) const;
    std::optional<quint32> u32le(int offset) const;
    std::optional<quint32> u32be(int offset) const;

    // Four bytes as unsigned decimals joined by ".", the byte at the highest offset first; empty when cut short.
    QString dottedLastFirst(int offset) const;

private:
    const QByteArray& m_data;
};

// A number as decimal text, or empty when the number was not in the datagram.
template <typename T> QString decimalOrEmpty(const std::optional<T>& value)
{
    return value ? QString::number(*value) : QString();
}

// Bytes as hex pairs joined by ":", upper case.
QString macText(const QByteArray& bytes);
