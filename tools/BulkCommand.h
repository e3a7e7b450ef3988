#pragma once

#include <QStringList>

// Runs one of scoutrix-cli's bulk subcommands (assign-ip, factory-reset, set-password) with the whole command line;
// returns the exit status: 0 every device succeeded, 1 some did not, 2 usage or input error (nothing sent).
int runBulkCommand(const QStringList& arguments);
