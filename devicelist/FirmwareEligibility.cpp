/*
 * Decides whether the selected devices can be upgraded together and, if they cannot, builds the
 * message text. Devices without an upgrade path, or whose model contains one of two checked texts,
 * are listed as unsupported. When some record's platform differs from the first record's, each
 * upgradable record is filed under firmware groups: SB records by platform, KSR and QV records by
 * type. The text then shows which models need which firmware. Groups left without models are not
 * printed.
 */
#include "devicelist/FirmwareEligibility.h"

#include "devicelist/DeviceCategory.h"
#include "record/FamilyRules.h"

#include <QVector>
#include <algorithm>

namespace {

// Only one of platform and type is set per group. An empty field never matches, so each group is
// matched one way only.
struct FirmwareGroup
{
    QString platform; // SB records are grouped by platform
    QString type;     // KSR and QV records by type
    QString heading;
    QString models;
};

// Entries end in two spaces, and an entry already in the list is not added again. Appending model
// M1 twice leaves "M1  ".
void appendModel(QString& list, const QString& model)
{
    const QString entry = model + QStringLiteral("  ");
    if (!list.contains(entry))
        list += entry;
}

// Unsupported means the family and MAC have no firmware upgrade, or the model text contains either
// of the two checked model texts.
bool unsupported(const camInfo& record)
{
    return !hasFwUpgrade(record.type, record.mac) || record.model.contains(QLatin1String("T218")) ||
           record.model.contains(QLatin1String("T219"));
}

} // namespace

QString firmwareSelectionProblem(const QList<camInfo>& selected)
{
    if (selected.isEmpty())
        return {};
    QVector<FirmwareGroup> groups = {
        {"amba2M", "", "2nd Gen Lumiqa 1080p Firmware\n", ""},
        {"amba4M", "", "Lumiqa 4MP Firmware\n", ""},
        {"ambaCaas", "", "Edge Camera Firmware\n", ""},
        {"en1M", "", "Lumiqa 720p Firmware\n", ""},
        {"en2M", "", "Lumiqa 1080p value Firmware\n", ""},
        {"surround", "", "Lumiqa FLEX Firmware\n", ""},
        {"harrow", "", "Harrow Firmware\n", ""},
        {"", "KSR", "Lumiqa 48MP Pano Firmware\n", ""},
        {"", "QV", "1st Gen Lumiqa Firmware\n", ""},
    };
    QString unsupportedModels;
    for (const camInfo& record : selected) {
        if (unsupported(record))
            appendModel(unsupportedModels, record.model);
    }

    // The first record's platform is the yardstick. A single differing record makes the whole
    // selection mixed.
    const QString firstPlatform = selected.first().platform;
    const bool mixed = std::any_of(selected.cbegin(), selected.cend(), [&firstPlatform](const camInfo& record) {
        return record.platform != firstPlatform;
    });
    // Groups are only filled for a mixed selection. A selection on one platform with unsupported
    // devices lists just the unsupported group.
    if (mixed) {
        for (const camInfo& record : selected) {
            if (!hasFwUpgrade(record.type, record.mac))
                continue;
            for (FirmwareGroup& group : groups) {
                const bool byPlatform =
                    record.type == family::SB && !group.platform.isEmpty() && record.platform == group.platform;
                const bool byType = !group.type.isEmpty() && record.type == group.type;
                if (byPlatform || byType)
                    appendModel(group.models, record.model);
            }
        }
    }

    const bool hasUnsupported = !unsupportedModels.isEmpty();
    if (!hasUnsupported && !mixed)
        return {};
    QString text;
    if (hasUnsupported)
        text += QStringLiteral("Selected devices are not supported for firmware upgarde\n");
    if (mixed)
        text += QStringLiteral("Selected differernt firmware type\n");
    text += QStringLiteral("\n\n");
    // The unsupported models form their own group, printed after the firmware groups. It is left
    // out like the others when empty.
    groups.append({"", "", "Not supported Firmware upgrade\n", unsupportedModels});
    for (const FirmwareGroup& group : qAsConst(groups)) {
        if (!group.models.isEmpty())
            text += group.heading + group.models + QStringLiteral("\n\n\n");
    }
    return text;
}
