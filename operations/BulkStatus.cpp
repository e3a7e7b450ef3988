/*
 * Maps bulk status codes to the text shown for them and sorts them into success and finality. A
 * code outside the enumeration gets empty text, is not a success, and counts as final because only
 * None and InProgress are not final.
 */
#include "operations/BulkStatus.h"

namespace bulkstatus {

QString text(int code)
{
    switch (code) {
    case InProgress:
        return QStringLiteral("In progress");
    case Completed:
        return QStringLiteral("Completed");
    case Failed:
        return QStringLiteral("Failed");
    case LoginFailed:
        return QStringLiteral("Login failed");
    case CompletedWillReboot:
        return QStringLiteral("Completed - Camera will be rebooted");
    case NotSupported:
        return QStringLiteral("Not supported");
    default:
        return {};
    }
}

bool isSuccess(int code)
{
    return code == Completed || code == CompletedWillReboot;
}

bool isFinal(int code)
{
    return code != None && code != InProgress;
}

} // namespace bulkstatus
