// The two panel resolution tables of the bezel compensation, indexed by output format, and what a
// screen drops when it leaves its group.
#include "wall/wall_types.h"

namespace {

constexpr PanelResolution Hd720{1280, 720};
constexpr PanelResolution Hd1080{1920, 1080};
constexpr PanelResolution Uhd{3840, 2160};

constexpr std::array<PanelResolution, 16> DefaultTable = {
    Hd720,       Hd720,        Hd1080,       Hd1080,      Uhd,          Uhd,
    Uhd,         Uhd,          {1024, 768},  {1280, 768}, {1280, 1024}, {1360, 768},
    {1366, 768}, {1400, 1050}, {1600, 1200}, {1920, 1200}};

constexpr std::array<PanelResolution, 16> AltUhdTable = {
    Uhd,         Uhd,          Uhd,          Uhd,         {1920, 1200}, Hd1080,
    Hd1080,      {1600, 1200}, {1400, 1050}, {1366, 768}, {1360, 768},  {1280, 1024},
    {1280, 768}, Hd720,        Hd720,        {1024, 768}};

// The eight-entry output list of the boards that are not UHD: 1024x768p60 .. 1920x1080p60.
constexpr std::array<PanelResolution, 8> OutputListTable = {
    {{1024, 768}, Hd720, {1280, 1024}, {1360, 768}, {1600, 1200}, {1680, 1050}, Hd1080, Hd1080}};

template <size_t N> PanelResolution entry(const std::array<PanelResolution, N> &table, int index)
{
    if (index < 0 || index >= int(N))
        return {};
    return table[size_t(index)];
}

} // namespace

namespace WallResolution {

PanelResolution forFormat(int outputFormat, bool altUhdFormats)
{
    return entry(altUhdFormats ? AltUhdTable : DefaultTable, outputFormat);
}

PanelResolution forScreen(int outputType, int outputFormat, bool altUhdFormats)
{
    if (outputType >= 9 && outputType <= 12)
        return forFormat(outputFormat, altUhdFormats);
    return entry(OutputListTable, outputFormat);
}

} // namespace WallResolution

void WallScreen::clearGroup()
{
    groupValid = isAnchor = 0;
    anchorIndex = spanColumns = spanRows = 0;
    groupName.clear();
    groupRect = {};
    syncLock = 0;
    rowPosition = columnPosition = 0;
    marginLeft = marginRight = marginTop = marginBottom = 0;
}
