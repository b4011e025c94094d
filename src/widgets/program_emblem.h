// The program's emblem, a small crosspoint matrix: the picture of the caption band and of the
// pages that show the application's icon.
#pragma once

#include <QPixmap>

// The emblem side x side logical pixels large, for a screen of the given pixel ratio.
QPixmap paintProgramEmblem(int side, qreal ratio);
