#pragma once

#include <QString>

// A text that does not fit its field in a fixed-size message: which field, and how many bytes it holds.
struct FieldLimit
{
    QString field;
    int maxBytes = 0;
};
