#pragma once

#include <QString>

// What a bulk address or factory-reset run says about each device. The codes are the ones the bulk dialog keeps in
// its Status cells.
namespace bulkstatus {

enum Code : int {
    None = 0, // not yet touched
    InProgress = 2,
    Completed = 3,
    Failed = 4,
    LoginFailed = 6,
    CompletedWillReboot = 7,
    NotSupported = 11,
};

QString text(int code);
// The outcomes that count as success for a caller that must say whether everything worked.
bool isSuccess(int code);
// An outcome that no later answer of this run changes, as far as the caller waits.
bool isFinal(int code);

} // namespace bulkstatus
