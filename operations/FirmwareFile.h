#pragma once

#include <QString>
#include <optional>

// What a firmware file is, judged by its path, and which devices may take it.
namespace firmware {

enum Kind : int {
    NoKind = -1,
    KsrImage = 0,      // ".qv": text-protocol cameras
    QvKernel = 1,      // ".rom" with "kernel" in the path: the maker's binary-protocol cameras
    QvServer = 2,      // ".rom" with "server"
    SbApplication = 3, // ".img" whose file name holds "EN"
    SbCode = 4,        // ".img" otherwise
    TvtImage = 5,      // ".tar"
};

// A suffix (after the last dot of the file name), lower-cased, of "qv", "rom", "img" or "tar", or none at all.
bool validFile(const QString& path);

struct Classification
{
    Kind kind = NoKind;
    QString version; // the version text the path carries; may be empty
};

// The kind and version of a file, from its suffix as written (so "FW.QV" is not recognised); none when the path
// names no kind the program knows.
std::optional<Classification> classify(const QString& path);

// Whether a device of the family can take firmware at all (Cellinx-made "SB" cameras cannot).
bool hasFwUpgrade(const QString& type, const QString& mac);

// Whether a device of the type, shown under the name, may take a file of the kind.
bool eligible(Kind kind, const QString& type, const QString& name);

} // namespace firmware
