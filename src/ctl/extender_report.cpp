// Grouping and naming of the extender fields for the command line.
#include "ctl/extender_report.h"

#include "ctl/output.h"
#include "extender/extender_state.h"
#include "link/extender_lines.h"

#include <QList>
#include <array>

namespace {

using S = ExtenderState;

// One row ties a state field to its place in the output. The group serves as the JSON object's key
// and also decides, through wanted(), which part the row belongs to; name is the key that
// changes() later reports as "group.name", and label appears in text() alone.
struct FieldName
{
    S::Field field;
    const char *group;
    const char *name;
    const char *label;
};

// The row order is the line order of text(); in JSON it has no effect, because QJsonObject sorts
// its keys. The count is part of the type, so a new row needs a higher number, and a number above
// the rows would leave entries with null strings at the end.
constexpr std::array<FieldName, 28> Fields{{
    {S::TxTemp, "tx", "temperature", "TX temperature"},
    {S::TxShutDown, "tx", "shutDownTemperature", "TX shut-down temperature"},
    {S::TxWarning, "tx", "warningTemperature", "TX warning temperature"},
    {S::TxRePower, "tx", "rePowerTemperature", "TX re-power temperature"},
    {S::TxSupply, "tx", "supplyVoltage", "TX supply voltage"},
    {S::TxIpoc, "tx", "ipocVoltage", "TX iPoC voltage"},
    {S::RxTemp, "rx", "temperature", "RX temperature"},
    {S::RxShutDown, "rx", "shutDownTemperature", "RX shut-down temperature"},
    {S::RxWarning, "rx", "warningTemperature", "RX warning temperature"},
    {S::RxRePower, "rx", "rePowerTemperature", "RX re-power temperature"},
    {S::RxSupply, "rx", "supplyVoltage", "RX supply voltage"},
    {S::RxIpoc, "rx", "ipocVoltage", "RX iPoC voltage"},
    {S::CableLength, "link", "cableLength", "Cable length"},
    {S::LinkStatus, "link", "linkStatus", "Link status"},
    {S::SignalStatus, "link", "signalStatus", "Signal status"},
    {S::SignalError, "link", "signalErrors", "Signal errors"},
    {S::Hpd, "link", "hotPlug", "Hot plug"},
    {S::Resolution, "input", "resolution", "Input resolution"},
    {S::RefreshRate, "input", "refreshRate", "Refresh rate"},
    {S::ColourDepth, "input", "colourDepth", "Colour depth"},
    {S::HdrPresent, "input", "hdrPresent", "HDR present"},
    {S::AudioPresent, "input", "audioPresent", "Audio present"},
    {S::AudioRate, "input", "audioRate", "Audio rate"},
    {S::Channels, "input", "channels", "Audio channels"},
    {S::HbrPresent, "input", "hbrPresent", "HBR present"},
    {S::InputHdcp, "input", "hdcp", "Input HDCP"},
    {S::KeepAliveTimeout, "settings", "keepAliveTimeout", "Video keep-alive time-out"},
    {S::OffTimer, "settings", "offTimer", "Automatic off timer"},
}};

bool wanted(const char *group, unsigned parts)
{
    // "rx" is the one group tied to RxPart; "tx", "link", "input" and "settings" all follow
    // TxPart. With parts = RxPart (2), a "link" row tests 2 & 1 = 0 and is left out. The
    // QLatin1String wrapping compares characters; comparing the bare pointers would compare
    // addresses.
    const bool rx = QLatin1String(group) == QLatin1String("rx");
    return (parts & (rx ? ExtenderReport::RxPart : ExtenderReport::TxPart)) != 0;
}

QJsonValue textValue(const QString &text)
{
    // An empty text becomes JSON null and keeps its key, so a reader can tell a field without a
    // value from a field that was not asked for.
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QString temperatureState(S::TempState state)
{
    // Every state other than the two named ones reads as "normal", including one added to the
    // enumeration later.
    switch (state) {
    case S::TempWarning:
        return QStringLiteral("warning");
    case S::TempOver:
        return QStringLiteral("over");
    default:
        return QStringLiteral("normal");
    }
}

template <size_t N> QJsonValue word(const std::array<std::string_view, N> &words, int index)
{
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index. Anything outside the table gives null, which text() prints as "-".
    if (index < 0 || index >= int(N))
        return {};
    return QString::fromLatin1(words[size_t(index)].data(), qsizetype(words[size_t(index)].size()));
}

} // namespace

namespace ExtenderReport {

QJsonObject json(const ExtenderState &state, unsigned parts)
{
    QJsonObject groups;
    for (const FieldName &field : Fields) {
        if (!wanted(field.group, parts))
            continue;
        // value() returns a copy, so each field takes its group out, extends it and puts it back.
        // For the first field of a group the value is missing and toObject() starts an empty one.
        QJsonObject group = groups.value(QLatin1String(field.group)).toObject();
        group.insert(QLatin1String(field.name), textValue(state.text(field.field)));
        groups.insert(QLatin1String(field.group), group);
    }
    if (parts & TxPart) {
        QJsonObject tx = groups.value(QStringLiteral("tx")).toObject();
        tx.insert(QStringLiteral("temperatureState"),
                  temperatureState(state.tempState(ExtenderState::Unit::Tx)));
        groups.insert(QStringLiteral("tx"), tx);
        // The loop has already put keepAliveTimeout and offTimer into this group; starting from an
        // empty object here would drop both when it is inserted again.
        QJsonObject settings = groups.value(QStringLiteral("settings")).toObject();
        settings.insert(QStringLiteral("reportingUnit"),
                        state.reportingUnitIsTx() ? QStringLiteral("tx") : QStringLiteral("rx"));
        settings.insert(QStringLiteral("hdcpOption"),
                        word(ExtenderLines::HdcpOptions, state.checked(S::HdcpGroup)));
        settings.insert(QStringLiteral("fourKHandling"),
                        word(ExtenderLines::FourKHandlings, state.checked(S::FourKGroup)));
        settings.insert(QStringLiteral("noSignalHandling"),
                        word(ExtenderLines::NoSignalHandlings, state.checked(S::NoSignalGroup)));
        settings.insert(QStringLiteral("predefinedEdid"),
                        word(ExtenderLines::PredefinedEdids, state.selection(S::PredefinedEdid)));
        settings.insert(QStringLiteral("temperatureProtection"), state.protectionOn());
        groups.insert(QStringLiteral("settings"), settings);
    }
    if (parts & RxPart) {
        QJsonObject rx = groups.value(QStringLiteral("rx")).toObject();
        rx.insert(QStringLiteral("temperatureState"),
                  temperatureState(state.tempState(ExtenderState::Unit::Rx)));
        groups.insert(QStringLiteral("rx"), rx);
    }
    return groups;
}

QString text(const ExtenderState &state, unsigned parts)
{
    QList<QPair<QString, QString>> lines;
    for (const FieldName &field : Fields) {
        if (!wanted(field.group, parts))
            continue;
        const QString value = state.text(field.field);
        lines.append({QLatin1String(field.label), value.isEmpty() ? QStringLiteral("-") : value});
    }
    // The option words are taken from json() so that both forms of the report name an option
    // alike. Without TxPart there is no such group and the object is just empty.
    const QJsonObject settings = json(state, parts).value(QStringLiteral("settings")).toObject();
    if (parts & TxPart) {
        for (const auto &[key, label] :
             {std::pair{"hdcpOption", "HDCP option"}, std::pair{"fourKHandling", "4K handling"},
              std::pair{"noSignalHandling", "No-signal handling"},
              std::pair{"predefinedEdid", "Predefined EDID"}}) {
            // A null here means that word() got an index outside its table.
            const QJsonValue value = settings.value(QLatin1String(key));
            lines.append(
                {QLatin1String(label), value.isString() ? value.toString() : QStringLiteral("-")});
        }
        lines.append({QStringLiteral("Temperature protection"),
                      state.protectionOn() ? QStringLiteral("on") : QStringLiteral("off")});
    }
    return alignedFields(lines);
}

// Walks the newer report, so a group or field found only in before is not mentioned. If
// tx.temperature goes from "41" to "43", the result is {"tx.temperature": "43"}.
QJsonObject changes(const QJsonObject &before, const QJsonObject &after)
{
    QJsonObject changed;
    for (auto group = after.begin(); group != after.end(); ++group) {
        const QJsonObject now = group.value().toObject();
        const QJsonObject then = before.value(group.key()).toObject();
        for (auto field = now.begin(); field != now.end(); ++field) {
            // A key missing from before yields an undefined value, which differs from null, so a
            // field that newly appears is reported even while it is still empty.
            if (then.value(field.key()) != field.value())
                changed.insert(group.key() + QLatin1Char('.') + field.key(), field.value());
        }
    }
    return changed;
}

} // namespace ExtenderReport
