// Type and format names of the wall page.
#include "wall/ui/wall_texts.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "signal/board_lists.h"
#include "wall/wall_types.h"

namespace WallTexts {

// Walks the type numbers from Fiber to HdmiDirect, both included, so the list order is the numeric
// order. The type menu of the wall view takes a position in this list as the type number itself;
// reordering or filtering the names would make it set the wrong type.
QStringList standardTypeNames()
{
    QStringList names;
    for (int type = BoardType::Fiber; type <= BoardType::HdmiDirect; ++type)
        names.append(BoardType::name(type));
    return names;
}

// The wall view turns a position in this list into a type by adding BoardType::UhdFirst, so the
// order has to follow the type numbers.
QStringList uhdTypeNames()
{
    return BoardLists::uhdTypes();
}

QString typeName(int type)
{
    return BoardType::name(type);
}

// A position in the returned list is the format number kept in WallScreen::outputFormat, both in
// details() and in the format menu. Fiber and HdmiDirect get a list of one, the timing text handed
// in by the caller.
QStringList outputFormats(int type, bool altUhdFormats, const QString &timing)
{
    switch (type) {
    case BoardType::Fiber:
    case BoardType::HdmiDirect:
        return {timing};
    case BoardType::Sdi:
        return BoardLists::sdiOutputList();
    case BoardType::Cvbs:
        return BoardLists::cvbsOutputList();
    case BoardType::YPbPr:
        return BoardLists::ypbprOutputList();
    default:
        break;
    }
    // UHD types are recognised by a predicate instead of case labels, so they leave the switch
    // through the default branch and are sorted out here.
    if (BoardType::isUhd(type))
        return BoardLists::uhdOutputList(altUhdFormats);
    return BoardLists::outputList();
}

QList<QPair<QString, QString>> details(const WallScreen &screen, const BoardStates &boards,
                                       bool altUhdFormats)
{
    QList<QPair<QString, QString>> rows;
    // An excluded screen still has its stitched flag set, but is shown as not stitched.
    const bool inGroup = screen.stitched && !screen.excluded;
    rows.append({screen.name, uiText(inGroup ? "NAMESPACE_TVWALL::String_Stitching_YES"
                                             : "NAMESPACE_TVWALL::String_Stitching_NO")});
    // Ports are counted from 0 in the model and from 1 on screen: input 0 reads as 1.
    rows.append({uiText("NAMESPACE_TVWALL::String_Input_Select"),
                 QStringLiteral("%1 %2").arg(uiText("String_Input")).arg(screen.input + 1)});
    rows.append({uiText("NAMESPACE_TVWALL::String_Output_Select"),
                 QStringLiteral("%1 %2").arg(uiText("String_Output")).arg(screen.output + 1)});
    rows.append(
        {uiText("NAMESPACE_SETTING_SIGNAL::String_OutputType"), typeName(screen.outputType)});
    QString timing = uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    // The port is checked before the board is fetched. A port outside the range, or a board whose
    // width is 0, keeps the "no signal" text. A board with 1920, 1080, progressive and 60 gives
    // "1920x1080p60".
    if (screen.output >= 0 && screen.output < boards.outputCount()) {
        const OutputBoardState &board = boards.output(screen.output);
        if (board.width != 0)
            timing = QString::asprintf("%dx%d%s%d", board.width, board.height,
                                       board.progressive ? "p" : "i", board.rate);
    }
    const QStringList formats = outputFormats(screen.outputType, altUhdFormats, timing);
    const bool direct = screen.outputType == BoardType::HdmiDirect;
    // value() yields an empty string when the stored format lies outside the list, where
    // operator[] would not be allowed.
    rows.append({uiText("NAMESPACE_SETTING_SIGNAL::String_OutputFormat"),
                 direct ? timing : formats.value(screen.outputFormat)});
    const QString pixel = uiText("NAMESPACE_TVWALL::String_Pixel");
    const QPair<const char *, int> margins[] = {
        {"NAMESPACE_TVWALL::String_H_Left_Margin", screen.marginLeft},
        {"NAMESPACE_TVWALL::String_H_Right_Margin", screen.marginRight},
        {"NAMESPACE_TVWALL::String_V_Top_Margin", screen.marginTop},
        {"NAMESPACE_TVWALL::String_V_Bottom_Margin", screen.marginBottom}};
    for (const auto &[key, value] : margins)
        rows.append({uiText(key), QStringLiteral("%1 %2").arg(value).arg(pixel)});
    // This tests stitched and not inGroup, so an excluded screen still lists its sync lock.
    if (screen.stitched)
        rows.append({uiText("NAMESPACE_TVWALL::String_SyncLock"),
                     uiText(screen.syncLock ? "String_ON" : "String_OFF")});
    return rows;
}

} // namespace WallTexts
