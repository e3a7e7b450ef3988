#pragma once

#include <QString>
#include <optional>

// The firmware platform a file of the maker's FTP server is for, by its name; nothing for files that are not
// ".img" (case-sensitive) or match no platform.
std::optional<QString> firmwarePlatformKey(const QString& fileName);
