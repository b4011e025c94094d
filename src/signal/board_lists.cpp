// The type names, format lists and row rules of the signal settings.
#include "signal/board_lists.h"

#include "base/text_tables.h"

namespace {

// Turns the board state of one port into what its settings row shows. The BoardLists functions
// supply the type names and format lists; the BoardRows functions pick a list by board type and
// turn a code or index from the state into a position in it. That makes the order of entries part
// of the contract: moving one changes which text an index selects. Most selections pass through
// selection(), which gives -1 for an unknown or unfitting index. Nothing is remembered between
// calls except the constant literal lists, so a row is recomputed from the state each time.
QString noSignal()
{
    return uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
}

// The bounds test comes first because QStringList::at() must not be given an index outside the
// list.
QString entryOr(const QStringList &list, int index, const QString &fallback)
{
    return index >= 0 && index < list.size() ? list.at(index) : fallback;
}

// Selection only when known and inside the list.
int selection(bool known, int index, const QStringList &entries)
{
    // The index is tested against the list built for this row, so the same number may fit one list
    // and not another: 3 selects in the eight-entry outputList() but gives -1 in the three-entry
    // sdiOutputList().
    return known && index >= 0 && index < entries.size() ? index : -1;
}

// Entry 0 is selected from the start, so the text shows even when the drop-down is disabled.
ChoiceList single(const QString &text, bool enabled)
{
    return ChoiceList{{text}, 0, enabled, false};
}

} // namespace

namespace BoardLists {

QString typeName(int code)
{
    return BoardType::name(code);
}

QStringList multiFormatTypes(bool withHdmi)
{
    QStringList names;
    // Counts through consecutive type codes, so an entry's position is its code minus Dvi: VGA,
    // code 6, lands at 6 - 3 = 3. inputTypeList() and outputTypeList() rely on this when they
    // select.
    for (int code = BoardType::Dvi; code <= (withHdmi ? BoardType::Hdmi : BoardType::Vga); ++code)
        names << typeName(code);
    return names;
}

// The position is the code minus UhdFirst, the same subtraction outputTypeList() uses for its
// selection.
QStringList uhdTypes()
{
    QStringList names;
    for (int code = BoardType::UhdFirst; code <= BoardType::Last; ++code)
        names << typeName(code);
    return names;
}

const QStringList &outputList()
{
    static const QStringList list = {"1024x768p60",  "1280x720p60",  "1280x1024p60",
                                     "1360x768p60",  "1600x1200p60", "1680x1050p60",
                                     "1920x1080p30", "1920x1080p60"};
    return list;
}

const QStringList &sdiOutputList()
{
    // Positions differ between the output lists: "1920x1080p60" is entry 2 here, 7 in outputList()
    // and 1 in ypbprOutputList(). A format index therefore means something only together with the
    // board type.
    static const QStringList list = {"1280x720p60", "1920x1080p30", "1920x1080p60"};
    return list;
}

const QStringList &ypbprOutputList()
{
    static const QStringList list = {"1280x720p60", "1920x1080p60"};
    return list;
}

QStringList cvbsOutputList()
{
    // Built on each call, unlike the static literal lists, because these texts can change with the
    // language.
    return {uiText("NAMESPACE_MATRIX::String_NTSC"), uiText("NAMESPACE_MATRIX::String_PAL")};
}

QStringList uhdList(bool alternative)
{
    // Both lists have 16 entries but in different orders: index 5 is "4K" here and "1920x1080@60"
    // in listB. The caller's choice of set decides what an index means.
    static const QStringList listA = {
        "1280x720p50", "1280x720p60",  "1920x1080p50", "1920x1080p60",
        "4K2Kp25",     "4K",           "4K2Kp50",      "4K2Kp60",
        "1024x768p60", "1280x768p60",  "1280x1024p60", "1360x768p60",
        "1366x768p60", "1400x1050p60", "1600x1200p60", "1920x1200p60"};
    static const QStringList listB = {
        "3840x2160@60", "3840x2160@50", "3840x2160@30", "3840x2160@25",
        "1920x1200@60", "1920x1080@60", "1920x1080@50", "1600x1200@60",
        "1400x1050@60", "1366x768@60",  "1360x768@60",  "1280x1024@60",
        "1280x768@60",  "1280x720@60",  "1280x720@50",  "1024x768@60"};
    return alternative ? listB : listA;
}

QStringList uhdOutputList(bool alternative)
{
    // Works on a copy, so the changes below leave the shared static lists as they are.
    QStringList list = uhdList(alternative);
    // "Auto" becomes index 16, which selects an entry only with the alternative set; the other
    // list ends at 15.
    if (alternative)
        list << QStringLiteral("Auto");
    else
        list[5] = QStringLiteral("4K2Kp30");
    return list;
}

// The groups follow each other at fixed positions: multi-format types 0 to 4, the two bypass
// entries 5 and 6, the two HDBST entries 7 and 8, UHD types from 9.
QStringList setAllOutputTypes()
{
    QStringList names = multiFormatTypes(true);
    names << QStringLiteral("HDMI-BYPASS-HDCP-ON") << QStringLiteral("HDMI-BYPASS-HDCP-OFF");
    const QString hdbst = typeName(BoardType::Hdbst);
    // The two-argument arg() fills both places in one pass, so a "%" sequence inside a type name
    // is not replaced again.
    names << QStringLiteral("%1-%2").arg(hdbst, typeName(BoardType::Hdmi))
          << QStringLiteral("%1-%2").arg(hdbst, typeName(BoardType::Dvi));
    names << uhdTypes();
    return names;
}

} // namespace BoardLists

namespace BoardRows {

ChoiceList inputTypeList(const InputBoardState &board)
{
    const int type = board.type;
    if (BoardType::isUhd(type)) {
        ChoiceList list = single(BoardLists::typeName(type), true);
        list.wide = true;
        return list;
    }
    if (type >= BoardType::Dvi && type <= BoardType::Hdmi) {
        // An HDMI input has no entry of its own: the list offers what it may become.
        ChoiceList list{BoardLists::multiFormatTypes(false), -1, true, false};
        // HDMI gives 7 - 3 = 4, one past the four entries, so selection() returns -1; VGA gives 3
        // and is selected.
        list.selected = selection(board.typeKnown, type - BoardType::Dvi, list.entries);
        return list;
    }
    return single(BoardLists::typeName(type), false);
}

ChoiceList inputFormatList(const InputBoardState &board, bool altUhd, bool formatsEnabled)
{
    ChoiceList list;
    list.enabled = formatsEnabled;
    if (board.type == BoardType::Fiber || board.type == BoardType::HdmiDirect) {
        // One zero among width, height and rate is enough to show an empty entry instead of a
        // timing.
        const bool timed = board.width != 0 && board.height != 0 && board.rate != 0;
        list.entries = QStringList{timed ? BoardRows::inputTimingText(board) : QString()};
        list.selected = 0;
        return list;
    }
    if (BoardType::isUhd(board.type)) {
        list.entries = BoardLists::uhdList(altUhd);
        list.wide = true;
    } else {
        list.entries = BoardFormats::standardList();
    }
    // Passing true leaves the decision to formatIndex alone: a negative or too large index selects
    // nothing.
    list.selected = selection(true, board.formatIndex, list.entries);
    return list;
}

// The two entries are offered for every board type, but the list is enabled only for UHD boards.
ChoiceList inputAudioList(const InputBoardState &board)
{
    ChoiceList list{{uiText("NAMESPACE_SETTING_SIGNAL::String_Auto"),
                     uiText("NAMESPACE_SETTING_SIGNAL::String_External")},
                    -1,
                    BoardType::isUhd(board.type),
                    false};
    list.selected = selection(true, board.audioSelect, list.entries);
    return list;
}

QString inputTimingText(const InputBoardState &board)
{
    return BoardFormats::timingText(board.width, board.height, board.progressive, board.rate);
}

QString inputHdmiLabel(const InputBoardState &board)
{
    return board.signalPresent ? uiText("NAMESPACE_MATRIX::String_HDMI") : QString();
}

ChoiceList outputTypeList(const OutputBoardState &board)
{
    const int type = board.type;
    ChoiceList list;
    list.enabled = true;
    int entry = -1;
    // Without a known variant, HDBST and HDMI-Direct fall through to the last branch and show one
    // fixed name.
    if (type == BoardType::Hdbst && board.variantKnown) {
        const QString hdbst = BoardLists::typeName(BoardType::Hdbst);
        list.entries = {QStringLiteral("%1-%2").arg(hdbst, BoardLists::typeName(BoardType::Hdmi)),
                        QStringLiteral("%1-%2").arg(hdbst, BoardLists::typeName(BoardType::Dvi))};
        entry = board.variant;
    } else if (type == BoardType::HdmiDirect && board.variantKnown) {
        list.entries = {uiText("NAMESPACE_SETTING_SIGNAL::String_HDCP_OFF"),
                        uiText("NAMESPACE_SETTING_SIGNAL::String_HDCP_ON")};
        // This variant counts from 1, unlike the HDBST one: 1 selects entry 0, 2 selects entry 1,
        // and 0 becomes -1, which selects nothing.
        entry = board.variant - 1;
    } else if (BoardType::isUhd(type)) {
        list.entries = BoardLists::uhdTypes();
        list.wide = true;
        entry = type - BoardType::UhdFirst;
    } else if (type >= BoardType::Dvi && type <= BoardType::Hdmi) {
        list.entries = BoardLists::multiFormatTypes(true);
        entry = type - BoardType::Dvi;
    } else {
        // Fiber, SDI, HDBST and HDMI-Direct before their variant is known: one fixed name.
        list.entries = {BoardLists::typeName(type)};
        list.enabled = false;
        entry = 0;
    }
    // One check serves every branch, so an unknown type leaves even the single fixed name
    // unselected.
    list.selected = selection(board.typeKnown, entry, list.entries);
    return list;
}

ChoiceList outputFormatList(const OutputBoardState &board, bool altUhd)
{
    ChoiceList list;
    list.enabled = true;
    switch (board.type) {
    // These boards show their timing as one disabled entry, selected without asking formatKnown.
    case BoardType::Fiber:
    case BoardType::HdmiDirect:
        list.entries = {
            BoardFormats::timingText(board.width, board.height, board.progressive, board.rate)};
        list.selected = 0;
        list.enabled = false;
        return list;
    case BoardType::Sdi:
        list.entries = BoardLists::sdiOutputList();
        break;
    case BoardType::Cvbs:
        list.entries = BoardLists::cvbsOutputList();
        break;
    case BoardType::YPbPr:
        list.entries = BoardLists::ypbprOutputList();
        break;
    default:
        if (BoardType::isUhd(board.type)) {
            list.entries = BoardLists::uhdOutputList(altUhd);
            list.wide = true;
        } else {
            list.entries = BoardLists::outputList();
        }
        break;
    }
    // The same outputFormat reads differently per list: 2 is "1920x1080p60" for SDI,
    // "1280x1024p60" in outputList(), and selects nothing for CVBS or YPbPr with their two
    // entries.
    list.selected = selection(board.formatKnown, board.outputFormat, list.entries);
    return list;
}

QString outputHdmiLabel(const OutputBoardState &board)
{
    return board.typeKnown ? uiText("NAMESPACE_MATRIX::String_HDMI") : QString();
}

QString outputFeedText(const OutputBoardState &board, bool altUhd)
{
    if (board.type == BoardType::Fiber || board.type == BoardType::HdmiDirect)
        return BoardFormats::timingText(board.width, board.height, board.progressive, board.rate);
    // UHD boards use feedFormatCode, the others below feedFormatIndex. The lookup goes to
    // uhdList(), not uhdOutputList(), so code 5 of the first set reads "4K" rather than "4K2Kp30",
    // and code 16 gives the no-signal text.
    if (BoardType::isUhd(board.type))
        return entryOr(BoardLists::uhdList(altUhd), board.feedFormatCode, noSignal());
    return entryOr(BoardFormats::standardList(), board.feedFormatIndex, noSignal());
}

} // namespace BoardRows
