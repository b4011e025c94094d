// The binary scene file "Config_TVWall.ini": ten 60-byte slot headers, then ten areas of 256
// records of 320 bytes, little-endian integers and UTF-16LE names. The codec works on the bytes;
// SceneStore finds the file and replaces it whole, so a failed save never damages a slot.
#pragma once

#include "base/settings.h"
#include "wall/wall_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

struct SceneHeader
{
    WallRect wallRect;
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t available = 0;
    int32_t screenCount = 0;
    int32_t currentPanel = -1;
    int32_t selectedCount = 0;
    int32_t selectedColumns = 0;
    int32_t selectedRows = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    uint8_t valid = 0;

    bool operator==(const SceneHeader &) const = default;
};

namespace SceneFile {

inline constexpr int SlotCount = 10;
inline constexpr int HeaderSize = 60;
inline constexpr int RecordSize = 320;
inline constexpr int RecordsPerSlot = 256;
inline constexpr int RecordsOffset = SlotCount * HeaderSize;     // 600
inline constexpr int SlotAreaSize = RecordsPerSlot * RecordSize; // 81920
inline const QString FileName = QStringLiteral("Config_TVWall.ini");

QByteArray encodeHeader(const SceneHeader &header);
SceneHeader decodeHeader(QByteArrayView bytes); // HeaderSize bytes
QByteArray encodeRecord(const WallScreen &screen);
// False when a name lacks its terminating zero.
bool decodeRecord(QByteArrayView bytes, WallScreen *screen); // RecordSize bytes

SceneHeader headerOf(const WallLayout &layout);
WallLayout layoutOf(const SceneHeader &header);

// What the matrix can take: a slot naming a port beyond it is refused.
struct Limits
{
    int outputs = 16;
    int inputs = 16;
};

struct Slot
{
    SceneHeader header;
    std::vector<WallScreen> screens;
};

// The slot read from the file's bytes, or nothing when it was never written or fails any check:
// valid byte, a 1..16 grid whose cells are the records, an available count the grid and the
// matrix can hold, cell sizes in their ranges, every record present and whole, in its place,
// with terminated names, ports inside the matrix, known board types and anchors inside the slot.
std::optional<Slot> readSlot(QByteArrayView file, int slot, const Limits &limits);
// The file's bytes with the slot written at its offsets; a missing or short file grows with
// zeros, every other byte stays as it was.
QByteArray withSlot(QByteArray file, int slot, const SceneHeader &header,
                    const std::vector<WallScreen> &screens);

} // namespace SceneFile

class SceneStore
{
public:
    explicit SceneStore(AppPaths paths) : m_paths(std::move(paths)) {}

    // The copy a save writes: the program folder, or the data folder when the program folder
    // cannot be written.
    QString writePath() const;
    // The copy a load reads: the written copy when it exists, else the one in the program folder.
    QString readPath() const;

    std::optional<SceneFile::Slot> load(int slot, const SceneFile::Limits &limits) const;
    // Writes the whole file to a temporary file beside it and renames it over the old one;
    // false (the old file untouched) when that fails.
    bool save(int slot, const SceneHeader &header, const std::vector<WallScreen> &screens) const;

private:
    AppPaths m_paths;
};
