// Printing a wall and reading wall files.
#include "ctl/wall_report.h"

#include "ctl/output.h"
#include "ctl/user_files.h"
#include "device/board_states.h"
#include "wall/wall_model.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {

// Limit for ports as the file counts them, from 1; the index kept in WallFile is one lower, so it
// runs from 0 to 254.
constexpr int MaxPort = 255;
constexpr int MaxMargin = 255;

QJsonValue marginsJson(const WallScreen &screen)
{
    return QJsonObject{{QStringLiteral("left"), screen.marginLeft},
                       {QStringLiteral("right"), screen.marginRight},
                       {QStringLiteral("top"), screen.marginTop},
                       {QStringLiteral("bottom"), screen.marginBottom}};
}

// The screens the model shows: those in use.
int shownScreens(const WallModel &wall)
{
    // The layout's count and the list of built screens can differ; the smaller one keeps the loops
    // below from indexing past screens().
    return std::min(wall.layout().available, int(wall.screens().size()));
}

// A group is reported from the one screen its members point to, so the flag alone is not enough:
// the screen must also name itself as its anchor.
bool isAnchorOfGroup(const WallScreen &screen)
{
    return screen.stitched && screen.isAnchor && screen.anchorIndex == screen.index;
}

// The model keeps group membership on the screens, so groups are put together here: for each
// anchor, a second pass collects the screens whose anchorIndex points to it. Groups come out in
// the order of their anchors, and the screens of a group in index order.
QJsonArray groupsJson(const WallModel &wall)
{
    QJsonArray groups;
    for (int i = 0; i < shownScreens(wall); ++i) {
        const WallScreen &anchor = wall.screens()[size_t(i)];
        if (!isAnchorOfGroup(anchor))
            continue;
        QJsonArray screens;
        QJsonArray outputs;
        QJsonArray excluded;
        for (int j = 0; j < shownScreens(wall); ++j) {
            const WallScreen &member = wall.screens()[size_t(j)];
            // anchorIndex counts for a stitched screen alone; without the first test, a value left
            // in an unstitched screen could pull it into the group.
            if (!member.stitched || member.anchorIndex != anchor.index)
                continue;
            // The position in the wall names the screen and is separate from its output: the
            // screen at index 4 on output index 6 is listed as screen 5 and output 7.
            screens.append(j + 1);
            outputs.append(member.output + 1);
            if (member.excluded)
                excluded.append(j + 1);
        }
        groups.append(QJsonObject{{QStringLiteral("anchor"), anchor.index + 1},
                                  {QStringLiteral("rows"), anchor.spanRows},
                                  {QStringLiteral("columns"), anchor.spanColumns},
                                  {QStringLiteral("input"), anchor.input + 1},
                                  {QStringLiteral("syncLock"), anchor.syncLock != 0},
                                  {QStringLiteral("screens"), screens},
                                  {QStringLiteral("outputs"), outputs},
                                  {QStringLiteral("excluded"), excluded}});
    }
    return groups;
}

// A missing or null field succeeds and leaves *value alone, so the caller's default stands.
// Nothing is converted: 1 or "true" fails with *error set.
bool optionalBool(const QJsonObject &object, const QString &key, const QString &where, bool *value,
                  QString *error)
{
    const QJsonValue field = object.value(key);
    if (field.isUndefined() || field.isNull())
        return true;
    if (!field.isBool()) {
        *error = QStringLiteral("%1.%2 must be true or false").arg(where, key);
        return false;
    }
    *value = field.toBool();
    return true;
}

// Fills *margins by position in the order left, right, top, bottom, the order buildFromFile()
// relies on. Missing edges keep the value already there, which is 0 for a fresh screen. Edges
// before a faulty one are already written on failure; fromJson() then drops the whole file.
bool readMargins(const QJsonValue &value, const QString &where, std::array<int, 4> *margins,
                 QString *error)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject()) {
        *error = QStringLiteral("%1 must be an object of left, right, top and bottom").arg(where);
        return false;
    }
    const QJsonObject object = value.toObject();
    const char *edges[] = {"left", "right", "top", "bottom"};
    for (size_t edge = 0; edge < 4; ++edge) {
        const QJsonValue field = object.value(QLatin1String(edges[edge]));
        if (field.isUndefined() || field.isNull())
            continue;
        // A number that is no whole int gives the fallback -1: 2.5 becomes -1 and fails the
        // comparison with its own double value. 255 passes, 256 is above the limit, and "12" in
        // quotes fails isDouble().
        const int pixels = field.toInt(-1);
        if (!field.isDouble() || field.toDouble() != double(pixels) || pixels < 0 ||
            pixels > MaxMargin) {
            *error = QStringLiteral("%1.%2 must be 0 to %3 pixels")
                         .arg(where, QLatin1String(edges[edge]))
                         .arg(MaxMargin);
            return false;
        }
        (*margins)[edge] = pixels;
    }
    return true;
}

} // namespace

namespace WallReport {

// Writes the keys that WallFile::fromJson() reads, in the same 1-based counting, so a saved wall
// can be uploaded again. The other keys of a screen, such as its input and row, are for the
// reader; fromJson() takes inputs from the groups.
QJsonObject toJson(const WallModel &wall)
{
    QJsonArray screens;
    for (int i = 0; i < shownScreens(wall); ++i) {
        const WallScreen &screen = wall.screens()[size_t(i)];
        const bool stitched = screen.stitched != 0;
        // Each entry has the same keys: anchor, row and column are null for an unstitched screen
        // instead of missing. Row and column are passed on as the model holds them, without the 1
        // that is added to the screen, output, input and anchor.
        screens.append(QJsonObject{
            {QStringLiteral("screen"), i + 1},
            {QStringLiteral("output"), screen.output + 1},
            {QStringLiteral("input"), screen.input + 1},
            {QStringLiteral("outputType"), BoardType::name(screen.outputType)},
            {QStringLiteral("stitched"), stitched},
            {QStringLiteral("excluded"), screen.excluded != 0},
            {QStringLiteral("syncLock"), screen.syncLock != 0},
            {QStringLiteral("anchor"),
             stitched ? QJsonValue(screen.anchorIndex + 1) : QJsonValue()},
            {QStringLiteral("row"), stitched ? QJsonValue(screen.rowPosition) : QJsonValue()},
            {QStringLiteral("column"), stitched ? QJsonValue(screen.columnPosition) : QJsonValue()},
            {QStringLiteral("margins"), marginsJson(screen)}});
    }
    const WallLayout &layout = wall.layout();
    // The available value is the number of entries in screens, not the layout's own count, so
    // fromJson() accepts each listed screen number.
    return {{QStringLiteral("rows"), layout.rows},
            {QStringLiteral("columns"), layout.columns},
            {QStringLiteral("available"), shownScreens(wall)},
            {QStringLiteral("groups"), groupsJson(wall)},
            {QStringLiteral("screens"), screens}};
}

QString toText(const WallModel &wall)
{
    const WallLayout &layout = wall.layout();
    QString text = QStringLiteral("wall %1 x %2, %3 screens in use\n")
                       .arg(layout.rows)
                       .arg(layout.columns)
                       .arg(shownScreens(wall));
    QList<QStringList> rows;
    for (int i = 0; i < shownScreens(wall); ++i) {
        const WallScreen &screen = wall.screens()[size_t(i)];
        QString group = QStringLiteral("-");
        if (screen.stitched) {
            // A member at row 1, column 2 of the group whose anchor has index 2 prints as "3
            // (1,2)", followed by the words for exclusion and sync lock where they apply.
            group = QStringLiteral("%1 (%2,%3)%4%5")
                        .arg(screen.anchorIndex + 1)
                        .arg(screen.rowPosition)
                        .arg(screen.columnPosition)
                        .arg(screen.excluded ? QStringLiteral(" excluded") : QString(),
                             screen.syncLock ? QStringLiteral(" sync lock") : QString());
        }
        rows.append({QString::number(i + 1), QString::number(screen.output + 1),
                     QString::number(screen.input + 1),
                     QStringLiteral("%1 %2 %3 %4")
                         .arg(screen.marginLeft)
                         .arg(screen.marginRight)
                         .arg(screen.marginTop)
                         .arg(screen.marginBottom),
                     group});
    }
    text +=
        alignedTable({QStringLiteral("Screen"), QStringLiteral("Output"), QStringLiteral("Input"),
                      QStringLiteral("Margins L R T B"), QStringLiteral("Group (row,column)")},
                     rows);
    // The group lines are made from the JSON form, so both outputs list the same groups. The
    // numbers in it already count from 1 and get no further 1 here.
    for (const QJsonValue &value : groupsJson(wall)) {
        const QJsonObject group = value.toObject();
        QStringList screens;
        for (const QJsonValue &screen : group.value(QStringLiteral("screens")).toArray())
            screens.append(QString::number(screen.toInt()));
        text += QStringLiteral("group at screen %1: %2 x %3 on input %4, screens %5\n")
                    .arg(group.value(QStringLiteral("anchor")).toInt())
                    .arg(group.value(QStringLiteral("rows")).toInt())
                    .arg(group.value(QStringLiteral("columns")).toInt())
                    .arg(group.value(QStringLiteral("input")).toInt())
                    .arg(screens.join(QStringLiteral(", ")));
    }
    return text;
}

// Gives a form that can be compared with != as a whole, as WallSession::verify() does. Indices
// stay 0-based. Inputs and margins are left out, so a difference in them does not make two walls
// unequal.
QJsonObject structure(const WallModel &wall)
{
    QJsonArray screens;
    for (int i = 0; i < shownScreens(wall); ++i) {
        const WallScreen &screen = wall.screens()[size_t(i)];
        // Group fields of an unstitched screen are set to fixed values, so leftovers in the model
        // cannot cause a difference. On output 3 in the group at anchor 0 a screen gives [3, true,
        // 0, false, false]; unstitched it gives [3, false, -1, false, false].
        screens.append(QJsonArray{
            screen.output, screen.stitched != 0, screen.stitched ? screen.anchorIndex : -1,
            screen.stitched && screen.excluded, screen.stitched && screen.syncLock});
    }
    return {{QStringLiteral("rows"), wall.layout().rows},
            {QStringLiteral("columns"), wall.layout().columns},
            {QStringLiteral("screens"), screens}};
}

} // namespace WallReport

// The result is a 0-based index to be compared with a count: on a device with 8 outputs, 7 fits
// and 8 does not. The -1 of a file that names no output stays below any count.
int WallFile::largestOutput() const
{
    int largest = -1;
    for (const Screen &screen : screens)
        largest = std::max(largest, screen.output);
    return largest;
}

// Inputs are named by groups, so a file without groups, or whose groups all keep their anchor's
// current input, gives -1.
int WallFile::largestInput() const
{
    int largest = -1;
    for (const Group &group : groups)
        largest = std::max(largest, group.input);
    return largest;
}

bool WallFile::anyExcluded() const
{
    return std::any_of(screens.begin(), screens.end(),
                       [](const Screen &screen) { return screen.excluded; });
}

// Screens are numbered row by row. With 4 columns, a 2 x 2 group at anchor 5 starts at row 1,
// column 1 and gives 5, 6, 9, 10. The last entry is the bottom right corner, which buildFromFile()
// uses as the end of the drag. Nothing is checked here: columns must not be 0 and the group must
// fit the grid, which fromJson() makes sure of before it calls this.
QList<int> WallFile::members(const Group &group) const
{
    QList<int> indices;
    const int top = group.anchor / columns;
    const int left = group.anchor % columns;
    for (int row = top; row < top + group.rows; ++row) {
        for (int column = left; column < left + group.columns; ++column)
            indices.append(row * columns + column);
    }
    return indices;
}

// The order of the checks matters: the grid gives the limit for available, available gives the
// limit for screen numbers, and both bound the groups. The first fault ends the reading, so a
// partly filled WallFile is never returned.
std::optional<WallFile> WallFile::fromJson(const QByteArray &data, QString *error)
{
    const std::optional<QJsonObject> document =
        UserFiles::jsonObject(data, QStringLiteral("wall file"), error);
    if (!document)
        return std::nullopt;
    const QJsonObject &object = *document;
    WallFile file;
    const std::optional<int> rows =
        UserFiles::countedValue(object.value(QStringLiteral("rows")), WallLayout::MaxRows);
    const std::optional<int> columns =
        UserFiles::countedValue(object.value(QStringLiteral("columns")), WallLayout::MaxColumns);
    if (!rows || !columns) {
        *error = QStringLiteral("rows and columns must each be 1 to 16");
        return std::nullopt;
    }
    file.rows = *rows;
    file.columns = *columns;
    // The limit comes from the grid just read: a 2 x 3 wall takes 1 to 6.
    const std::optional<int> available = UserFiles::countedValue(
        object.value(QStringLiteral("available")), file.rows * file.columns);
    if (!available) {
        *error = QStringLiteral("available must be 1 to rows x columns (%1)")
                     .arg(file.rows * file.columns);
        return std::nullopt;
    }
    file.available = *available;
    // Each screen in use gets an entry with defaults, so the file may list just the screens that
    // differ. It also makes the index taken from a checked screen number valid below.
    file.screens = QList<Screen>(file.available);

    const QJsonValue screensValue = object.value(QStringLiteral("screens"));
    if (!screensValue.isUndefined() && !screensValue.isNull() && !screensValue.isArray()) {
        *error = QStringLiteral("screens must be a list");
        return std::nullopt;
    }
    QSet<int> seen;
    // A missing or null list becomes an empty array, so the loop is skipped and the defaults stay.
    const QJsonArray screens = screensValue.toArray();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QString where = QStringLiteral("screens[%1]").arg(i);
        // An entry that is no object turns into an empty one here; the isObject() test below then
        // rejects it with the same message as a bad number.
        const QJsonObject entry = screens[i].toObject();
        const std::optional<int> number =
            UserFiles::countedValue(entry.value(QStringLiteral("screen")), file.available);
        if (!screens[i].isObject() || !number) {
            *error = QStringLiteral("%1.screen must be 1 to available (%2)")
                         .arg(where)
                         .arg(file.available);
            return std::nullopt;
        }
        // Without this check a second entry for the same screen would silently overwrite or mix
        // with the first one.
        if (seen.contains(*number)) {
            *error = QStringLiteral("%1: screen %2 is listed twice").arg(where).arg(*number);
            return std::nullopt;
        }
        seen.insert(*number);
        // The entry is placed by its screen number, not by its position, so the list may be in any
        // order and have gaps.
        Screen &screen = file.screens[*number - 1];
        const QJsonValue output = entry.value(QStringLiteral("output"));
        if (!output.isUndefined() && !output.isNull()) {
            const std::optional<int> port = UserFiles::countedValue(output, MaxPort);
            if (!port) {
                *error = QStringLiteral("%1.output is not a port number (1-255)").arg(where);
                return std::nullopt;
            }
            // Port 1 in the file is index 0 here. A screen without the key keeps -1, which leaves
            // the output as the wall sets it.
            screen.output = *port - 1;
        }
        if (!optionalBool(entry, QStringLiteral("excluded"), where, &screen.excluded, error) ||
            !readMargins(entry.value(QStringLiteral("margins")), where + QStringLiteral(".margins"),
                         &screen.margins, error))
            return std::nullopt;
    }

    const QJsonValue groupsValue = object.value(QStringLiteral("groups"));
    if (!groupsValue.isUndefined() && !groupsValue.isNull() && !groupsValue.isArray()) {
        *error = QStringLiteral("groups must be a list");
        return std::nullopt;
    }
    QList<int> owner(file.available, -1); // the group each screen belongs to
    const QJsonArray groups = groupsValue.toArray();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QString where = QStringLiteral("groups[%1]").arg(g);
        const QJsonObject entry = groups[g].toObject();
        const std::optional<int> anchor =
            UserFiles::countedValue(entry.value(QStringLiteral("anchor")), file.available);
        const std::optional<int> spanRows =
            UserFiles::countedValue(entry.value(QStringLiteral("rows")), file.rows);
        const std::optional<int> spanColumns =
            UserFiles::countedValue(entry.value(QStringLiteral("columns")), file.columns);
        if (!groups[g].isObject() || !anchor || !spanRows || !spanColumns) {
            *error = QStringLiteral("%1 needs anchor (a screen in use), rows and columns inside "
                                    "the wall")
                         .arg(where);
            return std::nullopt;
        }
        Group group;
        group.anchor = *anchor - 1;
        group.rows = *spanRows;
        group.columns = *spanColumns;
        // A 1 x 1 group is refused, while 1 x 2 or 2 x 1 is the smallest that passes.
        if (group.rows * group.columns < 2) {
            *error = QStringLiteral("%1 must span at least two screens").arg(where);
            return std::nullopt;
        }
        // The division gives the anchor's row and the remainder its column. On a wall of 4
        // columns, screen 4 has index 3, so two columns reach 3 + 2 = 5 and are refused. Otherwise
        // members() would run on into the next row.
        if (group.anchor / file.columns + group.rows > file.rows ||
            group.anchor % file.columns + group.columns > file.columns) {
            *error = QStringLiteral("%1 reaches beyond the %2 x %3 wall")
                         .arg(where)
                         .arg(file.rows)
                         .arg(file.columns);
            return std::nullopt;
        }
        const QJsonValue input = entry.value(QStringLiteral("input"));
        if (!input.isUndefined() && !input.isNull()) {
            const std::optional<int> port = UserFiles::countedValue(input, MaxPort);
            if (!port) {
                *error = QStringLiteral("%1.input is not a port number (1-255)").arg(where);
                return std::nullopt;
            }
            group.input = *port - 1;
        }
        if (!optionalBool(entry, QStringLiteral("syncLock"), where, &group.syncLock, error))
            return std::nullopt;
        // A group can fit the grid and still cover an unused cell: on a 2 x 3 wall with 5 screens
        // available, index 5 is in the grid but not in use. This test must come before owner is
        // read, since owner has just `available` entries.
        for (int index : file.members(group)) {
            if (index >= file.available) {
                *error = QStringLiteral("%1 covers screen %2, which is not in use")
                             .arg(where)
                             .arg(index + 1);
                return std::nullopt;
            }
            // The owner is kept as the group's position in the file, so the message can name both
            // groups the way the file's list is indexed.
            if (owner[index] >= 0) {
                *error = QStringLiteral("%1 overlaps groups[%2] at screen %3")
                             .arg(where)
                             .arg(owner[index])
                             .arg(index + 1);
                return std::nullopt;
            }
            owner[index] = int(g);
        }
        file.groups.append(group);
    }
    // Exclusions are read with the screens, before any group is known, so they can be checked only
    // once all groups have claimed their members.
    for (int i = 0; i < file.available; ++i) {
        if (file.screens[i].excluded && owner[i] < 0) {
            *error = QStringLiteral("screen %1 is excluded but in no group").arg(i + 1);
            return std::nullopt;
        }
    }
    return file;
}
