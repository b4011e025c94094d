#include "base/own_texts.h"

#include "base/ini_file.h"
#include "base/settings.h"

namespace {

const OwnText Texts[] = {
    // The presets page of the desk.
    {"String_Presets", u"Presets", u"预设"},
    {"String_Preset_Name", u"Preset name", u"预设名称"},
    {"String_Preset_SaveAll", u"Save all outputs", u"保存全部输出"},
    {"String_Preset_SaveSelected", u"Save selected outputs", u"保存所选输出"},
    {"String_Preset_Recall", u"Recall", u"调用"},
    {"String_Preset_Rename", u"Rename", u"重命名"},
    {"String_Preset_Delete", u"Delete", u"删除"},
    {"String_Preset_WholeGroups", u"Switch stitched wall groups whole", u"整组切换拼接电视墙"},
    {"String_Preset_ExportNames", u"Export port names...", u"导出端口名称..."},
    {"String_Preset_ImportNames", u"Import port names...", u"导入端口名称..."},
    {"String_Preset_Size", u"%1 x %2, %3 routes", u"%1 x %2，%3 条路由"},
    {"String_Preset_CsvFiles", u"Tables (*.csv)", u"表格 (*.csv)"},
    {"Hint_Preset_NoRoutes", u"No route has been reported yet, so there is nothing to save.",
     u"设备尚未报告任何路由，没有可保存的内容。"},
    {"Hint_Preset_NoSelection", u"Select outputs in the port button view of the main page first.",
     u"请先在主页面的端口按钮视图中选择输出。"},
    {"Hint_Preset_Saved", u"Preset \"%1\" saved with %2 routes.",
     u"预设“%1”已保存，共 %2 条路由。"},
    {"Hint_Preset_Recalled", u"Preset \"%1\" recalled: %2 routes reported.",
     u"预设“%1”已调用：设备报告了 %2 条路由。"},
    {"Hint_Preset_Choose", u"Choose a preset in the list first.", u"请先在列表中选择一个预设。"},
    {"Hint_Names_Exported", u"Port names written to %1.", u"端口名称已写入 %1。"},
    {"Hint_Names_ExportFailed", u"The port names could not be written to %1.",
     u"无法将端口名称写入 %1。"},
    {"Hint_Names_Imported", u"%1 port names imported.", u"已导入 %1 个端口名称。"},
};

} // namespace

QString ownText(std::string_view key, bool chinese)
{
    for (const OwnText &text : Texts) {
        if (key == text.key)
            return QString::fromUtf16(chinese ? text.chinese : text.english);
    }
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

QString ownText(std::string_view key)
{
    return ownText(key, bufferText(settings().CurrentLanguage) == QStringLiteral("中文"));
}

QList<OwnText> ownTexts(std::string_view prefix)
{
    QList<OwnText> found;
    for (const OwnText &text : Texts) {
        if (std::string_view(text.key).starts_with(prefix))
            found.append(text);
    }
    return found;
}
