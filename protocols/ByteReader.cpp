/*
 * Reads datagram fields with bounds checks, and formats MAC bytes. The reader keeps only a
 * reference to the array, so the array must outlive it. Every accessor goes through has or bytes,
 * which either refuse or clamp rather than read past the end.
 */
#include "protocols/ByteReader.h"

#include <QStringList>

bool ByteReader::has(int offset, int length) const
{
    // Compares length with the room left after offset instead of adding the two, so a huge length
    // cannot overflow int. A zero-length read at the very end passes.
    return offset >= 0 && length >= 0 && offset <= m_data.size() && length <= m_data.size() - offset;
}

QByteArray ByteReader::bytes(int offset, int length) const
{
    if (offset < 0 || length <= 0 || offset >= m_data.size())
        return {};
    // Clamps the length to what remains: offset 8 and length 6 on 10 bytes gives 2 bytes.
    return m_data.mid(offset, qMin(length, m_data.size() - offset));
}

QByteArray ByteReader::rawText(int offset, int fieldSize) const
{
    QByteArray field = bytes(offset, fieldSize);
    const int zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return field;
}

QString ByteReader::text(int offset, int fieldSize) const
{
    return QString::fromLatin1(rawText(offset, fieldSize));
}

std::optional<quint8> ByteReader::u8(int offset) const
{
    if (!has(offset, 1))
        return std::nullopt;
    return quint8(m_data.at(offset));
}

std::optional<quint16> ByteReader::u16le(int offset) const
{
    if (!has(offset, 2))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
    return quint16(p[0] | (p[1] << 8));
}

std::optional<quint32> ByteReader::u32le(int offset) const
{
    if (!has(offset, 4))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

std::optional<quint32> ByteReader::u32be(int offset) const
{
    if (!has(offset, 4))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

QString ByteReader::dottedLastFirst(int offset) const
{
    if (!has(offset, 4))
        return {};
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + offset);
    return QStringLiteral("%1.%2.%3.%4").arg(p[3]).arg(p[2]).arg(p[1]).arg(p[0]);
}

QString macText(const QByteArray& bytes)
{
    QStringList pairs;
    for (const char byte : bytes)
        pairs << QStringLiteral("%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}
