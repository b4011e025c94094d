/*
 * Reads, checks and writes the presets file, and works out which routes of a preset can be
 * switched on a given matrix. Saving, renaming and removing share one path: the name is checked
 * where a new one is given, the file is loaded afresh, a copy of the list is edited, and the copy
 * replaces the list in memory after it was written. Reading is strict, so one bad entry makes the
 * whole file count as damaged and load() tries to move it aside. Ports count from 1 in the file
 * and in messages, but from 0 in memory. Recall planning is separate from the store and sorts
 * routes without switching anything.
 */
#include "routing/preset_store.h"

#include "base/atomic_file.h"
#include "base/config_file_messages.h"
#include "device/wall_ports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// Written by toJson() and demanded by fromJson(): a file with another version is refused and
// handled by load() like a damaged one.
constexpr int FormatVersion = 1;
// The largest number of outputs or inputs a preset in the file may state.
constexpr int MaxSide = 255;
// A file of a thousand presets of 255 routes is well below this; anything larger is not ours.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// Accepts a whole number from 1 to limit and stores it counted from 0: with limit 16, 16 gives 15,
// while 0, 17 and 3.5 are refused. The target is left alone on failure.
bool readPort(const QJsonValue &value, int limit, int *port)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != double(int(number)) || number < 1 || number > limit)
        return false;
    *port = int(number) - 1;
    return true;
}

// On failure the preset may be partly filled, so the caller must drop it. A value that is not an
// object reads as an empty one and fails at the missing name.
bool readPreset(const QJsonValue &value, Preset *preset)
{
    const QJsonObject object = value.toObject();
    const QJsonValue outputs = object.value(QLatin1String("outputs"));
    const QJsonValue inputs = object.value(QLatin1String("inputs"));
    if (!object.value(QLatin1String("name")).isString() || !outputs.isDouble() ||
        !inputs.isDouble() || !object.value(QLatin1String("routes")).isArray())
        return false;
    preset->name = object.value(QLatin1String("name")).toString();
    if (!PresetStore::checkName(preset->name).isEmpty())
        return false;
    int size = 0;
    if (!readPort(outputs, MaxSide, &size))
        return false;
    // readPort() takes one off, which suits a port but not a size, so it is added back: 16 in the
    // file is read as 15 and kept as 16. Both sizes must be set before the routes, which are
    // checked against them.
    preset->outputs = size + 1;
    if (!readPort(inputs, MaxSide, &size))
        return false;
    preset->inputs = size + 1;
    preset->routes.clear();
    for (const QJsonValue &entry : object.value(QLatin1String("routes")).toArray()) {
        const QJsonObject route = entry.toObject();
        RoutePair read;
        if (!readPort(route.value(QLatin1String("output")), preset->outputs, &read.output) ||
            !readPort(route.value(QLatin1String("input")), preset->inputs, &read.input))
            return false;
        // An output can have one source, so a second route for it makes the preset invalid.
        // Several outputs may share an input.
        const bool twice = std::any_of(preset->routes.cbegin(), preset->routes.cend(),
                                       [&](const RoutePair &r) { return r.output == read.output; });
        if (twice)
            return false;
        preset->routes.append(read);
    }
    return true;
}

} // namespace

PresetStore::PresetStore(QString path) : m_path(std::move(path)) {}

QString PresetStore::pathIn(const QString &dataFolder)
{
    return dataFolder.isEmpty() ? QString()
                                : QDir(dataFolder).filePath(QStringLiteral("presets.json"));
}

// The name is trimmed for the blank test alone; spaces around a name are kept and count towards
// its length, which is measured in UTF-16 units.
QString PresetStore::checkName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("a preset needs a name");
    if (name.size() > MaxNameLength)
        return QStringLiteral("a preset name has at most %1 characters").arg(MaxNameLength);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("a preset name may not hold control characters");
    }
    return {};
}

// Routes are written counted from 1, the form readPort() turns back: output 0 fed by input 4 is
// stored as output 1, input 5.
QByteArray PresetStore::toJson(const QList<Preset> &presets)
{
    QJsonArray list;
    for (const Preset &preset : presets) {
        QJsonArray routes;
        for (const RoutePair &route : preset.routes)
            routes.append(QJsonObject{{QStringLiteral("output"), route.output + 1},
                                      {QStringLiteral("input"), route.input + 1}});
        list.append(QJsonObject{{QStringLiteral("name"), preset.name},
                                {QStringLiteral("outputs"), preset.outputs},
                                {QStringLiteral("inputs"), preset.inputs},
                                {QStringLiteral("routes"), routes}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), FormatVersion},
                                     {QStringLiteral("presets"), list}})
        .toJson(QJsonDocument::Indented);
}

bool PresetStore::fromJson(const QByteArray &content, QList<Preset> *presets)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    // A missing version, or one that is not a number, reads as 0 and so fails too.
    if (root.value(QLatin1String("version")).toInt() != FormatVersion ||
        !root.value(QLatin1String("presets")).isArray())
        return false;
    const QJsonArray list = root.value(QLatin1String("presets")).toArray();
    if (list.size() > MaxPresets)
        return false;
    // Collected in a local list, so the caller's list is untouched unless the whole file is good.
    QList<Preset> read;
    for (const QJsonValue &value : list) {
        Preset preset;
        if (!readPreset(value, &preset))
            return false;
        // Names identify presets in find(), rename() and remove(), so a file that holds one twice
        // is refused.
        const bool twice = std::any_of(read.cbegin(), read.cend(),
                                       [&](const Preset &p) { return p.name == preset.name; });
        if (twice)
            return false;
        read.append(preset);
    }
    *presets = read;
    return true;
}

// The list is emptied first, so presets from an earlier load do not linger when the file has gone
// or is damaged. The message is set only when false is returned.
bool PresetStore::load(QString *message)
{
    m_presets.clear();
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    QFile file(m_path);
    QByteArray content;
    // The size is tested before opening, so an oversized file is never read into memory. It takes
    // the same path as one that cannot be opened or parsed.
    bool readable = file.size() <= MaxFileBytes && file.open(QIODevice::ReadOnly);
    if (readable)
        content = file.read(MaxFileBytes + 1);
    // Closed before the rename below, since Windows does not normally let an open file be renamed.
    file.close();
    if (readable && fromJson(content, &m_presets))
        return true;
    m_presets.clear();
    const QString aside = damagedCopyName(m_path);
    // Both paths go into one arg() call, so a percent sign followed by a digit in the first path
    // is not taken for a marker.
    if (QFile::rename(m_path, aside))
        *message = QStringLiteral("The presets file %1 could not be read and was kept as %2; "
                                  "the list of presets starts empty.")
                       .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside));
    else
        *message = QStringLiteral("The presets file %1 could not be read, nor moved aside; "
                                  "presets stay unchanged until it is mended or removed.")
                       .arg(QDir::toNativeSeparators(m_path));
    return false;
}

// The pointer leads into the store's own list and is valid until the next load() or change; even a
// refused change can reload the list.
const Preset *PresetStore::find(const QString &name) const
{
    for (const Preset &preset : m_presets) {
        if (preset.name == name)
            return &preset;
    }
    return nullptr;
}

// The edit gets a copy and returns an empty string to accept it or a message to refuse. A refusal
// or a failed write leaves the list in memory as it was loaded.
QString PresetStore::change(const std::function<QString(QList<Preset> &)> &edit)
{
    if (m_path.isEmpty())
        return QStringLiteral("There is no data folder to keep presets in.");
    QString message;
    // If the damaged file was moved aside, nothing is left at the path to overwrite, and the
    // change goes on from an empty list.
    if (!load(&message) && QFileInfo::exists(m_path))
        return message; // damaged and still in place: never written over unread
    QList<Preset> edited = m_presets;
    const QString refusal = edit(edited);
    if (!refusal.isEmpty())
        return refusal;
    // The data folder may not exist yet at the first save; a failure here shows up as a failed
    // write.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!writeFileAtomically(m_path, toJson(edited)))
        return QStringLiteral("The presets could not be saved to %1.")
            .arg(QDir::toNativeSeparators(m_path));
    m_presets = edited;
    return {};
}

QString PresetStore::save(const Preset &preset, bool replace)
{
    const QString bad = checkName(preset.name);
    if (!bad.isEmpty())
        return bad;
    return change([&](QList<Preset> &presets) -> QString {
        // An existing name is looked for before the limit is tested, so a preset can still be
        // replaced when the list is full. The replacement keeps its place in the list.
        for (Preset &existing : presets) {
            if (existing.name == preset.name) {
                if (!replace)
                    return QStringLiteral("A preset named \"%1\" exists already.").arg(preset.name);
                existing = preset;
                return {};
            }
        }
        if (presets.size() >= MaxPresets)
            return QStringLiteral("There are %1 presets already, the most kept.").arg(MaxPresets);
        presets.append(preset);
        return {};
    });
}

QString PresetStore::rename(const QString &from, const QString &to)
{
    const QString bad = checkName(to);
    if (!bad.isEmpty())
        return bad;
    return change([&](QList<Preset> &presets) -> QString {
        // The whole list is searched before the name is set, since a preset already named "to" may
        // come after the one being renamed. The pointer holds because the list is not resized
        // meanwhile. Renaming to the same name is accepted and saves the file again.
        Preset *found = nullptr;
        for (Preset &existing : presets) {
            if (existing.name == to && from != to)
                return QStringLiteral("A preset named \"%1\" exists already.").arg(to);
            if (existing.name == from)
                found = &existing;
        }
        if (!found)
            return QStringLiteral("There is no preset named \"%1\".").arg(from);
        found->name = to;
        return {};
    });
}

QString PresetStore::remove(const QString &name)
{
    return change([&](QList<Preset> &presets) -> QString {
        // The count of removed presets is 0 for an unknown name; the message then stops change()
        // before it writes.
        const qsizetype removed = presets.removeIf([&](const Preset &p) { return p.name == name; });
        return removed ? QString() : QStringLiteral("There is no preset named \"%1\".").arg(name);
    });
}

// Each route lands in exactly one list and keeps its order. A null wall means no output is held
// back for it. The locked list stays empty here.
RecallPlan planRecall(const Preset &preset, int outputs, int inputs, const WallPorts *wall,
                      bool wholeGroups)
{
    RecallPlan plan;
    for (const RoutePair &route : preset.routes) {
        // The size test comes first, so the wall is asked only about outputs this matrix has. On a
        // 16 x 16 matrix a route of output 16, shown to users as 17, counts as outside even if its
        // input fits.
        if (route.output >= outputs || route.input >= inputs)
            plan.outsideMatrix.append(route);
        else if (!wholeGroups && wall && wall->isOutputInWall(route.output))
            plan.inWall.append(route);
        else
            plan.routes.append(route);
    }
    return plan;
}

namespace {

QString outputList(const RoutePairs &routes)
{
    QStringList numbers;
    for (const RoutePair &route : routes)
        numbers.append(QString::number(route.output + 1));
    return numbers.join(QStringLiteral(", "));
}

} // namespace

// With outputs 16 and 17 outside a 16 x 16 matrix and output 2 locked, the text is "Left out: the
// routes of output 17, 18 do not fit this 16 x 16 matrix; output 3 is locked by another client."
QString describeLeftOut(const RecallPlan &plan, int outputs, int inputs)
{
    QStringList parts;
    if (!plan.outsideMatrix.isEmpty())
        parts.append(QStringLiteral("the routes of output %1 do not fit this %2 x %3 matrix")
                         .arg(outputList(plan.outsideMatrix))
                         .arg(outputs)
                         .arg(inputs));
    if (!plan.inWall.isEmpty())
        parts.append(QStringLiteral("output %1 feeds a stitched screen of the video wall")
                         .arg(outputList(plan.inWall)));
    if (!plan.locked.isEmpty())
        parts.append(
            QStringLiteral("output %1 is locked by another client").arg(outputList(plan.locked)));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Left out: %1.").arg(parts.join(QStringLiteral("; ")));
}
