/*
 * Classifies a firmware file from its path and decides which devices may take it. validFile checks
 * only the lower-cased suffix. classify matches the suffix as written and takes a version out of
 * the path with one rule for each kind. eligible then checks that kind against the device family,
 * and for the SB family it first applies model-name exceptions. hasFwUpgrade is a separate gate
 * that looks only at the family and the MAC.
 */
#include "operations/FirmwareFile.h"

#include "record/FamilyRules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace firmware {

namespace {

// Takes the suffix from the file name alone, so a dot in a directory does not count. "/fw.d/image"
// gives an empty suffix, and "a.b.rom" gives "rom".
QString suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// This is a plain substring test, so a name holding "QVC-T1010" also matches "QVC-T101".
bool nameHasAny(const QString& name, const QStringList& models)
{
    for (const QString& model : models) {
        if (name.contains(model))
            return true;
    }
    return false;
}

} // namespace

// A path whose file name has no dot at all is also accepted.
bool validFile(const QString& path)
{
    const QString suffix = suffixOf(path).toLower();
    return suffix.isEmpty() || suffix == QLatin1String("qv") || suffix == QLatin1String("rom") ||
           suffix == QLatin1String("img") || suffix == QLatin1String("tar");
}

std::optional<Classification> classify(const QString& path)
{
    const QString suffix = suffixOf(path);
    Classification result;
    if (suffix == QLatin1String("qv")) {
        // For example, "cam_V1.2.0345.qv" gives the version "1.2.0345". With no match the version
        // stays empty, but the file is still a KsrImage.
        static const QRegularExpression version(QStringLiteral("V(\\d\\d?\\.\\d\\d?)(\\.\\d\\d\\d\\d)"));
        const auto match = version.match(path);
        result.version = match.hasMatch() ? match.captured(1) + match.captured(2) : QString();
        result.kind = KsrImage;
        return result;
    }
    if (suffix == QLatin1String("rom")) {
        // The words "kernel" and "server" are searched for case-insensitively over the whole path,
        // directories included. When both appear, kernel wins.
        const QString lower = path.toLower();
        const bool kernel = lower.contains(QLatin1String("kernel"));
        if (!kernel && !lower.contains(QLatin1String("server")))
            return std::nullopt;
        // The version runs from just after the "V" of the dotted version up to ".rom".
        static const QRegularExpression version(QStringLiteral("V(\\d\\.\\d\\.\\d\\.\\d)"));
        const auto match = version.match(path);
        const int from = match.hasMatch() ? match.capturedStart(1) : 0;
        const int to = path.indexOf(QLatin1String(".rom"));
        result.version = path.mid(from, to < 0 ? -1 : to - from);
        result.kind = kernel ? QvKernel : QvServer;
        return result;
    }
    if (suffix == QLatin1String("img")) {
        // The unescaped dots match any character. With no match, the version is empty.
        static const QRegularExpression version(QStringLiteral("(\\d.\\d+.\\d+_\\d+)"));
        result.version = version.match(path).captured(1);
        // "EN" is looked for case-sensitively, and only in the file name, not in its directories.
        result.kind = QFileInfo(path).fileName().contains(QLatin1String("EN")) ? SbApplication : SbCode;
        return result;
    }
    if (suffix == QLatin1String("tar")) {
        // Splits the whole path on underscores and takes the second-to-last piece when there are
        // at least five pieces. For example, "a_b_c_d_5.1_x.tar" gives "5.1".
        const QStringList parts = path.split(QLatin1Char('_'));
        result.version = parts.size() > 4 ? parts.at(parts.size() - 2) : QString();
        result.kind = TvtImage;
        return result;
    }
    return std::nullopt;
}

bool hasFwUpgrade(const QString& type, const QString& mac)
{
    // For SB devices the decision rests on the MAC alone. Any family not named here cannot be
    // upgraded.
    if (type == family::SB)
        return !isCellinxMac(mac);
    return type == family::QV || type == family::TVT || type == family::KSR;
}

bool eligible(Kind kind, const QString& type, const QString& name)
{
    // The model checks run before the family check. The first list of models takes only SbCode
    // files and the second only SbApplication files. Any other SB name accepts either kind.
    if (type == family::SB &&
        nameHasAny(name, {QStringLiteral("QVC-T101"), QStringLiteral("QVC-T102"), QStringLiteral("QVC-T103"),
                          QStringLiteral("QVC-T104"), QStringLiteral("QVC-T105")}) &&
        kind != SbCode)
        return false;
    if (type == family::SB &&
        nameHasAny(name, {QStringLiteral("QVC-T106"), QStringLiteral("QVC-T107"), QStringLiteral("QVC-T108"),
                          QStringLiteral("QVC-T109"), QStringLiteral("QVC-T110"), QStringLiteral("QVC-T111")}) &&
        kind != SbApplication)
        return false;
    if (type == family::KSR)
        return kind == KsrImage;
    if (type == family::QV)
        return kind == QvKernel || kind == QvServer;
    if (type == family::SB)
        return kind == SbApplication || kind == SbCode;
    if (type == family::TVT)
        return kind == TvtImage;
    return false;
}

} // namespace firmware
