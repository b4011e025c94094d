// Presets (salvos): named sets of routes, kept in one JSON file in the data folder. Every change
// reads the file again first, so that two programs on the same data folder do not drop each
// other's presets, and saves it whole through the atomic save. A file that cannot be read as
// presets is set aside under a new name with a message, never overwritten unread.
#pragma once

#include "routing/route_pair.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct Preset
{
    QString name;
    int outputs = 0; // the matrix size it was saved on
    int inputs = 0;
    RoutePairs routes; // at most one per output
};

class PresetStore
{
public:
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxPresets = 1000;

    // path is the presets file; empty when there is no data folder (every change then fails).
    explicit PresetStore(QString path);

    // The presets file in a data folder.
    static QString pathIn(const QString &dataFolder);

    // Reads the file. A missing file is an empty list. A damaged one is renamed aside; message
    // then says where it went (or that it could not be moved, and changes stay refused).
    // Returns false when the file was damaged.
    bool load(QString *message);
    const QList<Preset> &presets() const { return m_presets; }
    // Exact comparison: "Show" and "show" are two presets.
    const Preset *find(const QString &name) const;

    // Each change returns an empty string when it was saved, else the message for the user.
    // save() refuses a name in use unless replace is set.
    QString save(const Preset &preset, bool replace = false);
    QString rename(const QString &from, const QString &to);
    QString remove(const QString &name);

    // Why a name cannot be a preset's: empty, too long, or holding a control character. Empty
    // for a good name.
    static QString checkName(const QString &name);

    // The file's content and its reading, for tests and the fuzzer: false for anything that is
    // not a presets file.
    static QByteArray toJson(const QList<Preset> &presets);
    static bool fromJson(const QByteArray &content, QList<Preset> *presets);

private:
    QString change(const std::function<QString(QList<Preset> &)> &edit);

    QString m_path;
    QList<Preset> m_presets;
};

class WallPorts;

// What a recall of a preset switches on a matrix of outputs x inputs, and what it leaves out: the
// routes of ports this matrix lacks (a preset of another size), and the outputs a stitched group
// uses unless the recall asks for whole groups (the wall rule of a switch).
struct RecallPlan
{
    RoutePairs routes;
    RoutePairs outsideMatrix;
    RoutePairs inWall;
    // Outputs whose lock another client of the control server holds (the server fills it).
    RoutePairs locked;
};

RecallPlan planRecall(const Preset &preset, int outputs, int inputs, const WallPorts *wall,
                      bool wholeGroups);

// "2 routes were left out: output 17 and input 20 are beyond this 16 x 16 matrix; ..." for the
// user; empty when nothing was left out.
QString describeLeftOut(const RecallPlan &plan, int outputs, int inputs);
