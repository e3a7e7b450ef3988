/*
 * Holds the checks the password form runs before a bulk change and the two texts a change sends:
 * the cleaned camera hint and the recorder's XML command. formProblem runs its checks in a fixed
 * order and returns the first that fails, with meetsPolicy last. modifyUserXml writes its document
 * through QXmlStreamWriter, so element structure and quoting come from the writer.
 */
#include "operations/PasswordRules.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace passwordrules {

const QString kPolicyText =
    QStringLiteral("Minimum 8 characters with at least three combinations of\nuppercase "
                   "letters, lowercase letters, numbers and\nspecial characters.(~'!^()_-|{};.?/)");

bool meetsPolicy(const QString& password)
{
    // Four kinds of character; each adds at most one to the count, however many of its characters
    // appear.
    static const QRegularExpression kinds[] = {
        QRegularExpression(QStringLiteral("[A-Z]")),
        QRegularExpression(QStringLiteral("[a-z]")),
        QRegularExpression(QStringLiteral("[0-9]")),
        QRegularExpression(QStringLiteral("[~`!$^()_\\-|{}\\[\\];.?\\/]")),
    };
    // Length counts UTF-16 code units; under 8 fails whatever the mix.
    if (password.size() < 8)
        return false;
    int present = 0;
    for (const QRegularExpression& kind : kinds)
        present += kind.match(password).hasMatch() ? 1 : 0;
    // E.g. "abcdefG1" has upper, lower and digit, three kinds, and passes; "abcdefgh1" has two and
    // fails.
    return present >= 3;
}

std::optional<QString> formProblem(const QString& user, const QString& newPassword, const QString& confirm)
{
    // The first failing check is returned, so an empty user is reported even when the passwords
    // also differ.
    if (user.isEmpty())
        return QStringLiteral("Enter the username.");
    if (newPassword != confirm)
        return QStringLiteral("New password and confirm password does not match.");
    // A policy failure returns the whole kPolicyText as its message.
    if (!meetsPolicy(newPassword))
        return kPolicyText;
    return std::nullopt;
}

QString cleanHint(const QString& hint)
{
    // Works on a copy because QString::remove changes its own object and the hint is const; e.g.
    // "a(b)?" becomes "ab".
    QString cleaned = hint;
    static const QRegularExpression removed(QStringLiteral("[?&/\\\\{}()\\[\\]\"']"));
    return cleaned.remove(removed);
}

QByteArray modifyUserXml(const QString& user, const QString& oldPassword, const QString& newPassword)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    // Without auto-formatting the whole document, XML declaration included, comes out on one line;
    // trimmed drops any whitespace around it.
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("config"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.7"));
    // Written after the version attribute, the default namespace covers config and every element
    // inside it.
    w.writeDefaultNamespace(QStringLiteral("http://www.ipc.com/ver10"));
    // The types section lists the userType values and itemType gives each field's type and limits;
    // the item block after them carries the actual values.
    w.writeStartElement(QStringLiteral("types"));
    w.writeStartElement(QStringLiteral("userType"));
    for (const char* kind : {"administrator", "advance", "normal"})
        w.writeTextElement(QStringLiteral("enum"), QString::fromLatin1(kind));
    w.writeEndElement(); // userType
    w.writeEndElement(); // types

    w.writeStartElement(QStringLiteral("user"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("list"));
    w.writeAttribute(QStringLiteral("maxCount"), QStringLiteral("16"));
    w.writeStartElement(QStringLiteral("itemType"));
    w.writeEmptyElement(QStringLiteral("userType"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("userType"));
    for (const char* name : {"userName", "oldPassword", "password"}) {
        w.writeEmptyElement(QString::fromLatin1(name));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
        w.writeAttribute(QStringLiteral("maxLen"), QStringLiteral("19"));
    }
    w.writeEmptyElement(QStringLiteral("macBindSwitch"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("boolean"));
    w.writeEmptyElement(QStringLiteral("clientMacAddr"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
    w.writeAttribute(QStringLiteral("maxLen"), QStringLiteral("19"));
    w.writeEndElement(); // itemType

    w.writeStartElement(QStringLiteral("item"));
    const struct
    {
        const char* name;
        QString text;
    } texts[] = {{"userName", user}, {"oldPassword", oldPassword}, {"password", newPassword}};
    for (const auto& text : texts) {
        w.writeStartElement(QString::fromLatin1(text.name));
        // Each text goes into its own CDATA section, in the order userName, oldPassword, password.
        w.writeCDATA(text.text);
        w.writeEndElement();
    }
    // MAC binding is switched off; the client MAC field still gets a 17-character value, matching
    // its minLen and maxLen of 17.
    w.writeTextElement(QStringLiteral("macBindSwitch"), QStringLiteral("false"));
    w.writeStartElement(QStringLiteral("clientMacAddr"));
    w.writeAttribute(QStringLiteral("maxLen"), QStringLiteral("17"));
    w.writeAttribute(QStringLiteral("minLen"), QStringLiteral("17"));
    w.writeCDATA(QStringLiteral("00:00:00:00:00:00"));
    w.writeEndElement(); // clientMacAddr
    w.writeEndElement(); // item
    w.writeEndElement(); // user
    w.writeEndElement(); // config
    w.writeEndDocument();
    return xml.trimmed();
}

} // namespace passwordrules
