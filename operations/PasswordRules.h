#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a bulk password change checks and sends besides the requests themselves.
namespace passwordrules {

// Why the form cannot be sent, in the words the password dialog shows; nothing when it can.
std::optional<QString> formProblem(const QString& user, const QString& newPassword, const QString& confirm);

// At least 8 characters and at least three of: upper-case letters, lower-case letters, digits, special characters.
bool meetsPolicy(const QString& password);
extern const QString kPolicyText;

// The hint as a camera takes it: every ? & / \ { } ( ) [ ] " ' removed.
QString cleanHint(const QString& hint);

// The recorder's "ModifyUser" request, one line of XML; texts go in CDATA sections, so markup or "]]>" in a name or
// password keeps the document well-formed.
QByteArray modifyUserXml(const QString& user, const QString& oldPassword, const QString& newPassword);

} // namespace passwordrules
