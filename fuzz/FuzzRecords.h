#pragma once

#include "record/MacAddress.h"
#include "record/camInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

// Values built from fuzz input for the targets that take structures rather than bytes.

inline QByteArray bytesFrom(FuzzedDataProvider& in, size_t maxLength)
{
    const std::string bytes = in.ConsumeRandomLengthString(maxLength);
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Any text a record could hold, and worse: each byte below F0 is that Latin-1 character (control characters, CR,
// LF, quotes, commas, DEL and the C1 range included); a byte from F0 up takes the next two bytes as one UTF-16
// unit of any value, surrogate halves included.
inline QString hostileText(FuzzedDataProvider& in, size_t maxBytes)
{
    const QByteArray bytes = bytesFrom(in, maxBytes);
    QString text;
    text.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes.at(i));
        if (byte < 0xF0 || i + 2 >= bytes.size()) {
            text += QChar(ushort(byte));
        } else {
            text += QChar(ushort(uchar(bytes.at(i + 1)) << 8 | uchar(bytes.at(i + 2))));
            i += 2;
        }
    }
    return text;
}

// Six MAC bytes as the discovery paths write them: upper-case hex pairs joined by ":".
inline QString macTextOf(const std::array<quint8, 6>& mac)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// A record with every text field hostile and every other field any value.
inline camInfo hostileRecord(FuzzedDataProvider& in)
{
    static QString camInfo::*const texts[] = {
        &camInfo::type,        &camInfo::deviceClass,  &camInfo::name,          &camInfo::ip,
        &camInfo::mac,         &camInfo::netmask,      &camInfo::gateway,       &camInfo::version,
        &camInfo::uptime,      &camInfo::model,        &camInfo::dhcp,          &camInfo::reservedText,
        &camInfo::httpPort,    &camInfo::platform,     &camInfo::commandPort,   &camInfo::livePort,
        &camInfo::audioPort,   &camInfo::downloadPort, &camInfo::recordingPort, &camInfo::webPort,
        &camInfo::dns,         &camInfo::altDns,       &camInfo::firstVersion,  &camInfo::secondVersion,
        &camInfo::pppUser,     &camInfo::pppPassword,  &camInfo::pppService,    &camInfo::ddnsProvider,
        &camInfo::ddnsId,      &camInfo::ddnsPassword, &camInfo::ddnsServer,    &camInfo::audioTxPort,
        &camInfo::audioRxPort, &camInfo::videoPort,    &camInfo::controlPort,   &camInfo::ipVersion,
        &camInfo::registrant,  &camInfo::company,      &camInfo::contact,       &camInfo::email,
        &camInfo::phone,       &camInfo::dnsServer,    &camInfo::sdkPort,
    };
    camInfo record;
    for (QString camInfo::*text : texts)
        record.*text = hostileText(in, 48);
    record.status = in.ConsumeIntegral<quint32>();
    record.hasNonce = in.ConsumeBool();
    if (in.ConsumeBool())
        record.hostAddress = QHostAddress(in.ConsumeIntegral<quint32>());
    record.reservedNumber1 = in.ConsumeIntegral<qint32>();
    record.reservedNumber2 = in.ConsumeIntegral<qint32>();
    record.reservedNumber3 = in.ConsumeIntegral<qint32>();
    record.ddnsEnabled = in.ConsumeBool();
    record.rawReply = bytesFrom(in, 64);
    record.httpsEnabled = in.ConsumeBool();
    record.linkSpeedState = in.ConsumeIntegral<qint32>();
    record.addressModeByte = in.ConsumeIntegral<qint32>();
    record.mtu = in.ConsumeIntegral<quint32>();
    record.manualDns = in.ConsumeIntegral<quint32>();
    record.guestAllowed = in.ConsumeBool();
    record.cellinxFlags = in.ConsumeIntegral<quint32>();
    record.cellinxMode = in.ConsumeIntegral<quint8>();
    record.macBytes = bytesFrom(in, 8);
    return record;
}

inline QList<camInfo> hostileRecords(FuzzedDataProvider& in)
{
    QList<camInfo> records;
    const int count = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count; ++i)
        records << hostileRecord(in);
    return records;
}
