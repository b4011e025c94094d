// The colour chooser of the OSD palette: the system colour dialog, centred on the screen, with
// one program-wide set of 16 custom colours that starts white and keeps the user's changes.
#pragma once

#include <cstdint>

// colour is a 0x00BBGGRR value. Returns true and replaces it when the user chose OK.
bool chooseColour(std::uint32_t &colour);

// Conversions between 0x00BBGGRR values and QColor.
class QColor;
QColor colourFromColorref(std::uint32_t colour);
std::uint32_t colorrefFromColour(const QColor &colour);
