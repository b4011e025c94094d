// What one row of the signal settings shows for a port: its type, format and audio lists with
// their selection and enabled state, and its texts, all derived from the port's board state.
#pragma once

#include "device/board_states.h"

#include <QString>
#include <QStringList>

namespace BoardLists {

inline constexpr int UhdListSize = 16;

// The name of a board type code: localized for 0 to 8, the literal UHD names for 9 to 12.
QString typeName(int code);
// "DVI", "CVBS", "YPbPr", "VGA" and, for outputs, "HDMI": the multi-format boards 3 to 7.
QStringList multiFormatTypes(bool withHdmi);
QStringList uhdTypes();

// The literal format lists.
const QStringList &outputList();
const QStringList &sdiOutputList();
const QStringList &ypbprOutputList();
QStringList cvbsOutputList(); // localized "NTSC", "PAL"
// UHD list A (16 entries) or, with the alternative set, list B.
QStringList uhdList(bool alternative);
// The UHD output list: A with "4K2Kp30" as sixth entry, or B with a 17th entry "Auto".
QStringList uhdOutputList(bool alternative);

// The set-all block's type list of outputs (13 entries).
QStringList setAllOutputTypes();

} // namespace BoardLists

// One drop-down of a row.
struct ChoiceList
{
    QStringList entries;
    int selected = -1; // -1: nothing selected
    bool enabled = false;
    bool wide = false; // the drop-down is wider than the box (UHD names)

    bool operator==(const ChoiceList &) const = default;
};

namespace BoardRows {

ChoiceList inputTypeList(const InputBoardState &board);
// formatsEnabled: the format hot key has unlocked the input format lists.
ChoiceList inputFormatList(const InputBoardState &board, bool altUhd, bool formatsEnabled);
ChoiceList inputAudioList(const InputBoardState &board);
QString inputTimingText(const InputBoardState &board);
QString inputHdmiLabel(const InputBoardState &board);

ChoiceList outputTypeList(const OutputBoardState &board);
ChoiceList outputFormatList(const OutputBoardState &board, bool altUhd);
QString outputHdmiLabel(const OutputBoardState &board);
// The format of the signal entering the output board.
QString outputFeedText(const OutputBoardState &board, bool altUhd);

} // namespace BoardRows
