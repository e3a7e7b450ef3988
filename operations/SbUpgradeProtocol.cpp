/*
 * Builds the Digest Authorization value for a POST to the code update path and turns the cameras'
 * two kinds of progress text into Progress values. parseChallenge feeds digestAuthorization, with
 * newClientNonce as the cnonce source. The parsers keep no state, so the caller passes phaseTwo
 * back into parseApplicationProgress for it to recognise the end.
 */
#include "operations/SbUpgradeProtocol.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace sbupgrade {

const QString kCodeUpdatePath = QStringLiteral("/cgi-bin/admin/code_update");

namespace {

QString md5(const QString& text)
{
    // Lower-case hex of the MD5 of the UTF-8 bytes, the form Digest hashes are written in.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

DigestChallenge parseChallenge(const QString& header)
{
    DigestChallenge challenge;
    QString text = header;
    // Normalised before splitting: Digest realm="IP Camera", nonce="ab=" yields the items Digest
    // realm=IP Camera and nonce=ab=, so realm becomes IP Camera and nonce ab=.
    text.replace(QLatin1String(", "), QLatin1String(","));
    text.remove(QLatin1Char('"'));
    for (const QString& item : text.split(QLatin1Char(','))) {
        const int equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString value = item.mid(equals + 1);
        if (item.contains(QLatin1String("realm")))
            challenge.realm = value;
        else if (item.contains(QLatin1String("nonce")))
            challenge.nonce = value;
        else if (item.contains(QLatin1String("qop")))
            challenge.qop = value;
    }
    return challenge;
}

QString newClientNonce()
{
    return md5(QUuid::createUuid().toString());
}

QByteArray digestAuthorization(const QString& user, const QString& password, const DigestChallenge& challenge,
                               const QString& cnonce)
{
    // The nonce count is always 00000001, so every value is computed as the first use of the
    // camera's nonce.
    const QString nc = QStringLiteral("00000001");
    // response = MD5(HA1:nonce:nc:cnonce:qop:HA2), with HA1 over user, realm and password and HA2
    // over POST and the fixed path.
    const QString ha1 = md5(user + QLatin1Char(':') + challenge.realm + QLatin1Char(':') + password);
    const QString ha2 = md5(QStringLiteral("POST:") + kCodeUpdatePath);
    const QString response = md5(ha1 + QLatin1Char(':') + challenge.nonce + QLatin1Char(':') + nc + QLatin1Char(':') +
                                 cnonce + QLatin1Char(':') + challenge.qop + QLatin1Char(':') + ha2);
    // nc and qop go unquoted and the other values quoted, as the Digest header syntax has them.
    return QStringLiteral("Digest username=\"%1\",realm=\"%2\",nonce=\"%3\",uri=\"%4\",cnonce=\"%5\",nc=%6,"
                          "response=\"%7\",qop=%8,charset=utf-8,algorithm=\"MD5\"")
        .arg(user, challenge.realm, challenge.nonce, kCodeUpdatePath, cnonce, nc, response, challenge.qop)
        .toUtf8();
}

Progress parseApplicationProgress(const QString& body, bool phaseTwo)
{
    const QStringList parts = body.split(QLatin1Char('/'));
    // Missing or non-numeric parts read as 0.
    const int stage = parts.value(0).trimmed().toInt();
    const int value = parts.value(1).trimmed().toInt();
    Progress progress;
    if (stage == 1) {
        progress.step = Progress::InProgress;
        // Each stage maps its value onto half the bar: "1/80" gives 40 % and "2/80" gives 90 %.
        progress.percent = value / 2;
    } else if (stage == 2) {
        progress.step = Progress::InProgress;
        progress.percent = value / 2 + 50;
        progress.phaseTwo = true;
    } else if (body.contains(QLatin1String("0/0")) && phaseTwo) {
        progress.step = Progress::Complete;
    }
    return progress;
}

Progress parseCodeProgress(const QString& body)
{
    static const QRegularExpression separators(QStringLiteral("\\W+"));
    // Any run of non-word characters separates words; e.g. a body "s 3 p 45" gives stage 3 and
    // percent 45, so InProgress at 45 %.
    const QStringList words = body.split(separators, Qt::SkipEmptyParts);
    bool stageOk = false;
    bool percentOk = false;
    const int stage = words.value(1).toInt(&stageOk);
    const int percent = words.value(3).toInt(&percentOk);
    Progress progress;
    // A '-' anywhere in the raw body means failure and is checked first, since the split drops it
    // as a separator.
    if (body.contains(QLatin1Char('-')))
        progress.step = Progress::Failed;
    else if (stageOk && (stage == 1 || stage == 2))
        progress.step = Progress::KernelUpdating;
    else if (stageOk && stage > 2 && stage < 100) {
        progress.step = Progress::InProgress;
        progress.percent = percent;
        progress.phaseTwo = true;
    } else if (stageOk && percentOk && stage == 100 && percent == 100)
        progress.step = Progress::Complete;
    else if (stageOk && percentOk && stage == 0 && percent == 0)
        progress.step = Progress::Waiting;
    return progress;
}

} // namespace sbupgrade
