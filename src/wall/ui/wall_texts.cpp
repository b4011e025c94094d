// Type and format names of the wall page.
#include "wall/ui/wall_texts.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "wall/wall_types.h"

namespace WallTexts {

namespace {

const char *const TypeKeys[] = {
    "NAMESPACE_MATRIX::String_Fiber",      "NAMESPACE_MATRIX::String_SDI",
    "NAMESPACE_MATRIX::String_HDBST",      "NAMESPACE_MATRIX::String_DVI",
    "NAMESPACE_MATRIX::String_CVBS",       "NAMESPACE_MATRIX::String_YPbPr",
    "NAMESPACE_MATRIX::String_VGA",        "NAMESPACE_MATRIX::String_HDMI",
    "NAMESPACE_MATRIX::String_HDMI_Direct"};

const QStringList &uhdOutputListA()
{
    static const QStringList list = {"1280x720p50", "1280x720p60",  "1920x1080p50", "1920x1080p60",
                                     "4K2Kp25",     "4K2Kp30",      "4K2Kp50",      "4K2Kp60",
                                     "1024x768p60", "1280x768p60",  "1280x1024p60", "1360x768p60",
                                     "1366x768p60", "1400x1050p60", "1600x1200p60", "1920x1200p60"};
    return list;
}

const QStringList &uhdOutputListB()
{
    static const QStringList list = {"3840x2160@60", "3840x2160@50", "3840x2160@30", "3840x2160@25",
                                     "1920x1200@60", "1920x1080@60", "1920x1080@50", "1600x1200@60",
                                     "1400x1050@60", "1366x768@60",  "1360x768@60",  "1280x1024@60",
                                     "1280x768@60",  "1280x720@60",  "1280x720@50",  "1024x768@60",
                                     "Auto"};
    return list;
}

} // namespace

QStringList standardTypeNames()
{
    QStringList names;
    for (const char *key : TypeKeys)
        names.append(uiText(key));
    return names;
}

QStringList uhdTypeNames()
{
    return {"UHD-HDMI", "UHD-DVI", "UHD-HDMI-1.4", "UHD-HDMI-2.2"};
}

QString typeName(int type)
{
    if (type >= 0 && type <= BoardType::HdmiDirect)
        return uiText(TypeKeys[type]);
    if (BoardType::isUhd(type))
        return uhdTypeNames().at(type - BoardType::UhdFirst);
    return {};
}

QStringList outputFormats(int type, bool altUhdFormats, const QString &timing)
{
    switch (type) {
    case BoardType::Fiber:
    case BoardType::HdmiDirect:
        return {timing};
    case BoardType::Sdi:
        return {"1280x720p60", "1920x1080p30", "1920x1080p60"};
    case 4:
        return {uiText("NAMESPACE_MATRIX::String_NTSC"), uiText("NAMESPACE_MATRIX::String_PAL")};
    case 5:
        return {"1280x720p60", "1920x1080p60"};
    default:
        break;
    }
    if (BoardType::isUhd(type))
        return altUhdFormats ? uhdOutputListB() : uhdOutputListA();
    return {"1024x768p60",  "1280x720p60",  "1280x1024p60", "1360x768p60",
            "1600x1200p60", "1680x1050p60", "1920x1080p30", "1920x1080p60"};
}

QList<QPair<QString, QString>> details(const WallScreen &screen, const BoardStates &boards,
                                       bool altUhdFormats)
{
    QList<QPair<QString, QString>> rows;
    const bool inGroup = screen.stitched && !screen.excluded;
    rows.append({screen.name, uiText(inGroup ? "NAMESPACE_TVWALL::String_Stitching_YES"
                                             : "NAMESPACE_TVWALL::String_Stitching_NO")});
    rows.append({uiText("NAMESPACE_TVWALL::String_Input_Select"),
                 QStringLiteral("%1 %2").arg(uiText("String_Input")).arg(screen.input + 1)});
    rows.append({uiText("NAMESPACE_TVWALL::String_Output_Select"),
                 QStringLiteral("%1 %2").arg(uiText("String_Output")).arg(screen.output + 1)});
    rows.append(
        {uiText("NAMESPACE_SETTING_SIGNAL::String_OutputType"), typeName(screen.outputType)});
    QString timing = uiText("NAMESPACE_SETTING_SIGNAL::String_NoSignal");
    if (screen.output >= 0 && screen.output < boards.outputCount()) {
        const OutputBoardState &board = boards.output(screen.output);
        if (board.width != 0)
            timing = QString::asprintf("%dx%d%s%d", board.width, board.height,
                                       board.progressive ? "p" : "i", board.rate);
    }
    const QStringList formats = outputFormats(screen.outputType, altUhdFormats, timing);
    const bool direct = screen.outputType == BoardType::HdmiDirect;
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
    if (screen.stitched)
        rows.append({uiText("NAMESPACE_TVWALL::String_SyncLock"),
                     uiText(screen.syncLock ? "String_ON" : "String_OFF")});
    return rows;
}

} // namespace WallTexts
