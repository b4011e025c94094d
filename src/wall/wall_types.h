// The video wall's state: the grid (WallLayout), one WallScreen per cell and the layout entry the
// device exchanges, with the pixel sizes behind the bezel compensation.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

struct WallRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const WallRect &) const = default;
};

// Field order is the order of the stored record (the scene file keeps it byte for byte).
struct WallScreen
{
    static constexpr int NameLength = 50; // wide characters, the terminating zero included

    int32_t index = 0;
    uint8_t inUse = 0;
    uint8_t current = 0;
    uint8_t stitched = 0;
    uint8_t selected = 0;
    uint8_t excluded = 0;
    // Bezel sizes in millimetres as last entered (0 = not entered).
    int32_t innerWidth = 0;
    int32_t outerWidth = 0;
    int32_t innerHeight = 0;
    int32_t outerHeight = 0;
    QString name;
    WallRect cellRect;
    int32_t output = 0; // zero-based matrix output feeding the screen
    int32_t outputType = 0;
    int32_t outputFormat = 0;
    int32_t input = 0; // zero-based input routed to the output
    // From here to the end of the record is what group members copy from their anchor.
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    uint8_t groupValid = 0;
    uint8_t isAnchor = 0;
    int32_t anchorIndex = 0;
    int32_t spanColumns = 0;
    int32_t spanRows = 0;
    QString groupName;
    WallRect groupRect;
    uint8_t syncLock = 0;
    int32_t rowPosition = 0; // 1-based place inside the group
    int32_t columnPosition = 0;

    // Drops what the screen holds of a group (its stitched and excluded marks stay as they are).
    void clearGroup();

    bool operator==(const WallScreen &) const = default;
};

struct WallLayout
{
    static constexpr int MaxRows = 16;
    static constexpr int MaxColumns = 16;
    static constexpr int MinCellWidth = 50;
    static constexpr int MaxCellWidth = 150;
    static constexpr int MinCellHeight = 40;
    static constexpr int MaxCellHeight = 140;

    int rows = 2;
    int columns = 4;
    int available = 8;
    int screenCount = 0;
    int currentPanel = -1;
    int selectedCount = 0;
    int selectedColumns = 0;
    int selectedRows = 0;
    int cellWidth = 100;
    int cellHeight = 90;
    WallRect wallRect;
    // Page origin of cell (0, 0).
    int x0 = 0;
    int y0 = 0;
};

// One screen of the layout message, as kept in memory and sent in the long (8-byte) form.
struct LayoutEntry
{
    static constexpr uint8_t Stitched = 0x01;
    static constexpr uint8_t SyncLock = 0x02;
    static constexpr uint8_t Excluded = 0x04;

    uint8_t flags = 0;
    uint8_t anchorIndex = 0;
    uint8_t output = 0;
    uint8_t marginLeft = 0;
    uint8_t marginRight = 0;
    uint8_t marginTop = 0;
    uint8_t marginBottom = 0;
    uint8_t routedInput = 0;

    bool operator==(const LayoutEntry &) const = default;
};

struct PanelResolution
{
    int width = 0;
    int height = 0;
};

namespace WallResolution {
// The panel size for an output format index of a UHD board (the default list, or the list of the
// alternative UHD format set); 0 x 0 for an index outside the list.
PanelResolution forFormat(int outputFormat, bool altUhdFormats);
// The panel size a screen shows: UHD boards through forFormat, the other boards through their
// eight-entry output list (index 7 is 1920x1080p60), whose sizes the UHD table does not match.
PanelResolution forScreen(int outputType, int outputFormat, bool altUhdFormats);
} // namespace WallResolution
