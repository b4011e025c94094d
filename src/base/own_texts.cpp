/*
 * Holds a fixed table of texts in two languages and answers lookups in it by exact key or by key
 * prefix. Each row joins a key with its English and Chinese wording, and nothing here changes a
 * row at run time. A lookup by key alone reads the current language from the settings and hands
 * over to the overload that takes the language as a flag, so both share one linear scan and one
 * fallback for an unknown key. The prefix search makes no choice of language: it returns whole
 * rows and leaves that to its caller.
 */
#include "base/own_texts.h"

#include "base/ini_file.h"
#include "base/settings.h"

namespace {

// Both wordings of a row carry the same placeholders, marked by number or name because their order
// in the sentence may differ: "New name for {port}" ends with the port, its Chinese wording starts
// with it. A new row needs a key of its own, since a lookup stops at the first match. Leaving out
// the third string would still compile, but the Chinese pointer would then be null.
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
    {"String_Preset_Size", u"%1 x %2, routes: %3", u"%1 x %2，路由：%3"},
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
    // The PC as TCP server turning away a module that is not the device.
    {"Info_TCPServer_PeerRefused",
     u"TCP Server: refused the connection from %1: only the device at %2 may connect. A module "
     u"behind a router (NAT) connects from the router's address.",
     u"TCP服务器：已拒绝来自 %1 的连接：只允许设备地址 %2 连接。"
     u"经路由器（NAT）连接的模块使用路由器的地址。"},
    // The filter above the port button view.
    {"String_PortFilter", u"Filter by number or name", u"按编号或名称筛选"},
    {"String_PortFilter_Hidden", u"%1 selected ports are hidden by the filter",
     u"%1 个已选端口被筛选隐藏"},
    // The web panel of the control server; "{n}" and the like are filled in by the panel.
    {"panel.title", u"Matrix control", u"矩阵控制"},
    {"panel.filter", u"Find a port by number or name", u"按编号或名称查找端口"},
    {"panel.view.buttons", u"Buttons", u"按钮"},
    {"panel.view.grid", u"Grid", u"交叉点"},
    {"panel.takeMode", u"Take mode", u"预选模式"},
    {"panel.take", u"Take", u"执行"},
    {"panel.clear", u"Clear", u"清除"},
    {"panel.pending", u"{count} changes waiting for Take", u"{count} 项更改等待执行"},
    {"panel.pendingTo", u"waiting: input {n}", u"等待：输入 {n}"},
    {"panel.destinations", u"Destinations (outputs)", u"目标（输出）"},
    {"panel.sources", u"Sources (inputs)", u"信号源（输入）"},
    {"panel.from", u"from {n} {name}", u"来自 {n} {name}"},
    {"panel.noSource", u"no route reported", u"未报告路由"},
    {"panel.feeds", u"feeds {count}", u"输出到 {count} 路"},
    {"panel.switching", u"switching", u"正在切换"},
    {"panel.notTaken", u"the device kept another route", u"设备保留了其他路由"},
    {"panel.failed", u"The request failed.", u"请求失败。"},
    {"panel.chooseDestination", u"Choose a destination first.", u"请先选择目标。"},
    {"panel.lock", u"Lock", u"锁定"},
    {"panel.unlock", u"Unlock", u"解锁"},
    {"panel.lockedBy", u"locked by {holder}", u"已被 {holder} 锁定"},
    {"panel.lockedByYou", u"locked by you", u"已被您锁定"},
    {"panel.rename", u"Rename", u"重命名"},
    {"panel.renameAsk", u"New name for {port}", u"{port} 的新名称"},
    {"panel.wall", u"Part of a stitched video wall group", u"属于拼接电视墙组"},
    {"panel.wallAsk", u"{text} Switch the whole group?", u"{text} 是否切换整个组？"},
    {"panel.deviceAbsent", u"device not connected", u"设备未连接"},
    {"panel.reconnecting", u"reconnecting to the server", u"正在重新连接服务器"},
    {"panel.tokenAsk", u"This server asks for its access token.", u"此服务器需要访问令牌。"},
    {"panel.tokenWrong", u"The access token was refused. Enter it again.",
     u"访问令牌被拒绝，请重新输入。"},
    {"panel.ok", u"OK", u"确定"},
    {"panel.close", u"Close", u"关闭"},
    {"panel.presets", u"Presets", u"预设"},
    {"panel.noPresets", u"No presets saved yet.", u"尚未保存预设。"},
    {"panel.presetRoutes", u"{count} routes", u"{count} 条路由"},
    {"panel.recalled", u"Preset {name} recalled.", u"已调用预设 {name}。"},
};

} // namespace

QString ownText(std::string_view key, bool chinese)
{
    for (const OwnText &text : Texts) {
        // The whole key has to match, case included: "panel.lock" does not find "panel.lockedBy".
        if (key == text.key)
            return QString::fromUtf16(chinese ? text.chinese : text.english);
    }
    // The view need not end in a null character, so its length is passed too. An unknown key such
    // as "panel.undo" comes back as "panel.undo", which makes a missing row visible where an empty
    // text would not.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

QString ownText(std::string_view key)
{
    // The setting is read on every call, so a language switch affects the next lookup but not
    // strings already handed out. Any language other than "中文", a further language file included,
    // gets the English wording.
    return ownText(key, bufferText(settings().CurrentLanguage) == QStringLiteral("中文"));
}

QList<OwnText> ownTexts(std::string_view prefix)
{
    QList<OwnText> found;
    // The prefix is compared as plain characters, not as a dotted path: "panel.pending" yields
    // both "panel.pending" and "panel.pendingTo". An empty prefix yields the whole table, and one
    // that nothing matches an empty list. The copied rows still point at the string literals,
    // which live as long as the program.
    for (const OwnText &text : Texts) {
        if (std::string_view(text.key).starts_with(prefix))
            found.append(text);
    }
    return found;
}
