#pragma once

#include <QString>
#include <QStringList>

// Runs the scanner with its command-line arguments; returns the process exit status (0 done, 2 usage or
// interface error).
int runScanCommand(const QStringList& arguments);

// The index of the named interface (the first usable one when the name is empty) in the usable list, or -1 with a
// one-line message saying why it cannot be used.
int chooseInterface(const QString& name, QString* error);
