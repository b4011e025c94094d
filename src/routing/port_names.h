// Default port labels and the length limit of user-given port names.
#pragma once

#include <QString>

inline constexpr int MaxPortNameLength = 259;

// The localized word "Output" or "Input" followed by the number counted from 1, no blank.
QString defaultPortLabel(bool isInput, int number);

// Cuts a name to the length a port record holds.
QString clampPortName(const QString &name);
