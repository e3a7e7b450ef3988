#pragma once

#include <QString>

// The usual gateway of a device's subnet: its address with the last octet replaced by 1. Empty when the text is
// not a dotted-quad IPv4 address.
QString gatewayForAddress(const QString& ip);
