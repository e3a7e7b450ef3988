#pragma once

#include <QStringList>

// Runs the scanner with its command-line arguments; returns the process exit status (0 done, 2 usage or
// interface error).
int runScanCommand(const QStringList& arguments);
