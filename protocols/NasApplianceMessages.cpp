#include "protocols/NasApplianceMessages.h"

#include "protocols/ByteWriter.h"

#include <QVector>

namespace nasproto {

namespace {

constexpr int kDhcpOffset = 228;
constexpr int kAddressFieldSize = 32;
constexpr int kIpOffset = 232;
constexpr int kNetmaskOffset = 264;
constexpr int kGatewayOffset = 296;

struct TextSlot
{
    const char* field;
    int offset;
    int size;
    QString text;
};

// Texts are written in the system's 8-bit encoding, as the rest of this protocol's texts.
QByteArray encoded(const QString& text)
{
    return text.toLocal8Bit();
}

// The longest start of the text whose encoding fits maxBytes, cut between characters only.
QByteArray wholeCharacters(QString text, int maxBytes)
{
    // Every two UTF-16 units give at least one byte, so a longer start can never fit: cut there first.
    const int longestStart = 2 * (maxBytes + 1);
    if (text.size() > longestStart)
        text.truncate(text.at(longestStart - 1).isHighSurrogate() ? longestStart - 1 : longestStart);
    QByteArray bytes = encoded(text);
    while (bytes.size() > maxBytes) {
        int cut = text.size() - 1;
        if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
        bytes = encoded(text);
    }
    return bytes;
}

// The text and zeros up to the field's end; at least one zero stays.
void putText(QByteArray& message, const TextSlot& slot)
{
    QByteArray field = wholeCharacters(slot.text, slot.size - 1);
    field.append(QByteArray(slot.size - field.size(), '\0'));
    message.replace(slot.offset, slot.size, field);
}

QVector<TextSlot> addressSlots(const ApplianceAddress& address)
{
    return {
        {"IP address", kIpOffset, kAddressFieldSize, address.ip},
        {"Netmask", kNetmaskOffset, kAddressFieldSize, address.netmask},
        {"Gateway", kGatewayOffset, kAddressFieldSize, address.gateway},
    };
}

QVector<TextSlot> registrationSlots(const Registration& registration)
{
    return {
        {"Registrant", 371, 32, registration.registrant},
        {"Company", 403, 64, registration.company},
        {"Name", 467, 64, registration.name},
        {"E-mail", 531, 64, registration.email},
        {"Phone", 595, 64, QString(registration.phone).remove(QLatin1Char('-'))},
    };
}

std::optional<FieldLimit> firstTooLong(const QVector<TextSlot>& fields)
{
    for (const TextSlot& slot : fields) {
        if (encoded(slot.text).size() > slot.size - 1)
            return FieldLimit{QLatin1String(slot.field), slot.size - 1};
    }
    return std::nullopt;
}

// The 371-byte start both forms share; the command message writes the reply, command, user and digest.
QByteArray addressMessage(const QByteArray& deviceReply, quint32 command, const Credentials& credentials,
                          const ApplianceAddress& address)
{
    QByteArray message = buildCommandMessage(deviceReply, Command(command), credentials);
    putU32le(message, kDhcpOffset, address.dhcp ? 1 : 0);
    for (const TextSlot& slot : addressSlots(address))
        putText(message, slot);
    return message;
}

} // namespace

QByteArray buildApplianceSetMessage(const QByteArray& deviceReply, const Credentials& credentials,
                                    const ApplianceAddress& address)
{
    return addressMessage(deviceReply, SetConfiguration, credentials, address);
}

QByteArray buildMiniSetMessage(const QByteArray& deviceReply, const Credentials& credentials,
                               const ApplianceAddress& address, const Registration& registration)
{
    QByteArray message = addressMessage(deviceReply, MiniSetConfiguration, credentials, address);
    const QByteArray tail = deviceReply.mid(kShortReplySize, kMiniMessageSize - kShortReplySize);
    message.append(tail);
    message.append(QByteArray(kMiniMessageSize - message.size(), '\0'));
    for (const TextSlot& slot : registrationSlots(registration))
        putText(message, slot);
    return message;
}

std::optional<FieldLimit> registrationTooLong(const Registration& registration)
{
    return firstTooLong(registrationSlots(registration));
}

std::optional<FieldLimit> applianceAddressTooLong(const ApplianceAddress& address)
{
    return firstTooLong(addressSlots(address));
}

} // namespace nasproto
