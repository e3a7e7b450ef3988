#pragma once

#include "record/MacAddress.h"
#include "record/camInfo.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// A property the code must keep whatever the input. A broken one stops the run the way a sanitizer report does,
// so libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            __builtin_trap();                                                                                          \
        }                                                                                                              \
    } while (0)

// The input without a copy: a read one byte past its end lands outside libFuzzer's buffer, where AddressSanitizer
// sees it (a QByteArray copy would hide it behind its terminating zero).
inline QByteArray fuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
}

// What holds for every record a discovery reply parser gives: a MAC usable as the record's identity, and the raw
// reply, where the record keeps one, the datagram whole.
inline void checkDiscoveryRecord(const camInfo& record, const QByteArray& datagram)
{
    FUZZ_CHECK(isUsableMac(record.mac));
    FUZZ_CHECK(record.rawReply.isEmpty() || record.rawReply == datagram);
    FUZZ_CHECK(!record.type.isEmpty());
}

// The UTF-16 units of a text in hex, for the report of a broken check.
inline QByteArray unitsInHex(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ' ';
    return out;
}

inline bool containsNul(const QString& text)
{
    return text.contains(QChar(0));
}
