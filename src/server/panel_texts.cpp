#include "server/panel_texts.h"

#include "base/text_tables.h"

namespace {

// A panel word: either the key of a program text, or the panel's own English and Chinese.
struct PanelText
{
    const char *key;
    const char *programKey; // null for the panel's own words
    const char16_t *english;
    const char16_t *chinese;
};

const PanelText Texts[] = {
    {"panel.output", "String_Output", u"{n}", u"{n}"},
    {"panel.input", "String_Input", u"{n}", u"{n}"},
    {"panel.cancel", "String_Cancel", nullptr, nullptr},
    {"panel.title", nullptr, u"Matrix control", u"矩阵控制"},
    {"panel.filter", nullptr, u"Find a port by number or name", u"按编号或名称查找端口"},
    {"panel.view.buttons", nullptr, u"Buttons", u"按钮"},
    {"panel.view.grid", nullptr, u"Grid", u"交叉点"},
    {"panel.takeMode", nullptr, u"Take mode", u"预选模式"},
    {"panel.take", nullptr, u"Take", u"执行"},
    {"panel.clear", nullptr, u"Clear", u"清除"},
    {"panel.pending", nullptr, u"{count} changes waiting for Take", u"{count} 项更改等待执行"},
    {"panel.pendingTo", nullptr, u"waiting: input {n}", u"等待：输入 {n}"},
    {"panel.destinations", nullptr, u"Destinations (outputs)", u"目标（输出）"},
    {"panel.sources", nullptr, u"Sources (inputs)", u"信号源（输入）"},
    {"panel.from", nullptr, u"from {n} {name}", u"来自 {n} {name}"},
    {"panel.noSource", nullptr, u"no route reported", u"未报告路由"},
    {"panel.feeds", nullptr, u"feeds {count}", u"输出到 {count} 路"},
    {"panel.switching", nullptr, u"switching", u"正在切换"},
    {"panel.notTaken", nullptr, u"the device kept another route", u"设备保留了其他路由"},
    {"panel.failed", nullptr, u"The request failed.", u"请求失败。"},
    {"panel.chooseDestination", nullptr, u"Choose a destination first.", u"请先选择目标。"},
    {"panel.lock", nullptr, u"Lock", u"锁定"},
    {"panel.unlock", nullptr, u"Unlock", u"解锁"},
    {"panel.lockedBy", nullptr, u"locked by {holder}", u"已被 {holder} 锁定"},
    {"panel.lockedByYou", nullptr, u"locked by you", u"已被您锁定"},
    {"panel.rename", nullptr, u"Rename", u"重命名"},
    {"panel.renameAsk", nullptr, u"New name for {port}", u"{port} 的新名称"},
    {"panel.wall", nullptr, u"Part of a stitched video wall group", u"属于拼接电视墙组"},
    {"panel.wallAsk", nullptr, u"{text} Switch the whole group?", u"{text} 是否切换整个组？"},
    {"panel.deviceAbsent", nullptr, u"device not connected", u"设备未连接"},
    {"panel.reconnecting", nullptr, u"reconnecting to the server", u"正在重新连接服务器"},
    {"panel.tokenAsk", nullptr, u"This server asks for its access token.",
     u"此服务器需要访问令牌。"},
    {"panel.tokenWrong", nullptr, u"The access token was refused. Enter it again.",
     u"访问令牌被拒绝，请重新输入。"},
    {"panel.ok", nullptr, u"OK", u"确定"},
    {"panel.close", nullptr, u"Close", u"关闭"},
    {"panel.presets", nullptr, u"Presets", u"预设"},
    {"panel.noPresets", nullptr, u"No presets saved yet.", u"尚未保存预设。"},
    {"panel.presetRoutes", nullptr, u"{count} routes", u"{count} 条路由"},
    {"panel.recalled", nullptr, u"Preset {name} recalled.", u"已调用预设 {name}。"},
};

} // namespace

QJsonObject panelTexts(const QString &language, const TextTables &english,
                       const TextTables *chinese)
{
    const bool inChinese = language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
    QJsonObject texts;
    for (const PanelText &text : Texts) {
        QString value;
        if (text.programKey) {
            const QString programKey = QString::fromLatin1(text.programKey);
            const TextTables &tables = inChinese && chinese ? *chinese : english;
            value = tables.text(programKey);
            // A port word is the program's word followed by the number.
            const char16_t *pattern = inChinese ? text.chinese : text.english;
            if (pattern)
                value += QLatin1Char(' ') + QString::fromUtf16(pattern);
        } else {
            value = QString::fromUtf16(inChinese ? text.chinese : text.english);
        }
        texts.insert(QString::fromLatin1(text.key), value);
    }
    return texts;
}
