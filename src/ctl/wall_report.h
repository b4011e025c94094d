// The video wall as qelvo-ctl prints and stores it: the grid, every screen with its output and
// input, and the stitched groups, as JSON and aligned text; and a wall file read back for upload.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

class WallModel;

namespace WallReport {

// What `wall` prints and `wall save` writes (numbers as users count them).
QJsonObject toJson(const WallModel &wall);
QString toText(const WallModel &wall);
// The part of a wall the device's layout message keeps, for comparing a wall with what the
// device reports afterwards: grid, outputs, groups, exclusions, sync lock.
QJsonObject structure(const WallModel &wall);

} // namespace WallReport

// A wall file to upload: the grid and the groups to build on it. Ports and screens are 0-based
// here; the file counts from 1.
struct WallFile
{
    struct Screen
    {
        int output = -1; // -1: the wall's default (screen index mod outputs)
        bool excluded = false;
        std::array<int, 4> margins{}; // left, right, top, bottom in pixels
    };
    struct Group
    {
        int anchor = 0; // top-left screen
        int rows = 0;
        int columns = 0;
        int input = -1; // -1: the anchor's current input
        bool syncLock = false;
    };

    int rows = 0;
    int columns = 0;
    int available = 0;
    QList<Screen> screens; // `available` of them
    QList<Group> groups;

    int largestOutput() const; // -1 when no screen names one
    int largestInput() const;
    bool anyExcluded() const;
    // Screen indices of a group in index order.
    QList<int> members(const Group &group) const;

    // The file's contents checked for a grid of 1..16 x 1..16, screens inside the available ones,
    // groups of at least two screens inside them that do not overlap, and exclusions only inside
    // groups. Nothing, with the first fault in *error, otherwise.
    static std::optional<WallFile> fromJson(const QByteArray &data, QString *error);
};
