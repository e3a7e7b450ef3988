#pragma once

#include <QByteArray>
#include <QString>

// The maker's "SB" cameras during a firmware upgrade: the Digest answer the program computes itself, and the two
// kinds of progress report the cameras give.
namespace sbupgrade {

extern const QString kCodeUpdatePath; // "/cgi-bin/admin/code_update"

struct DigestChallenge
{
    QString realm = QStringLiteral("IP Camera");
    QString nonce;
    QString qop = QStringLiteral("auth");
};

// Reads a WWW-Authenticate value: realm, nonce and qop, each the text after the parameter's first "=" (so a nonce
// ending in "=" keeps it); missing ones keep their defaults.
DigestChallenge parseChallenge(const QString& header);

// The Authorization value for a POST to the code update path.
QByteArray digestAuthorization(const QString& user, const QString& password, const DigestChallenge& challenge,
                               const QString& cnonce);

// A fresh client nonce: the MD5 (hex) of a new random UUID's text.
QString newClientNonce();

struct Progress
{
    enum Step { NoChange, InProgress, KernelUpdating, Waiting, Complete, Failed };
    Step step = NoChange;
    int percent = -1;
    bool phaseTwo = false; // the second upload phase has begun
};

// "a/b" of the application update: 1/b is the first half (b/2 %), 2/b the second (b/2 + 50 %), "0/0" once the second
// phase has begun is the end.
Progress parseApplicationProgress(const QString& body, bool phaseTwo);
// The code update's status page: words 2 and 4 of the body are the stage and the percent.
Progress parseCodeProgress(const QString& body);

} // namespace sbupgrade
