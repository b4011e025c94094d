// Reading and writing the scene file's slots.
#include "wall/scene_file.h"

#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace SceneFile {

namespace {

// Packs wall headers and screen records into byte blocks with fixed offsets, unpacks them, and
// extracts or replaces one slot within the bytes of the whole file. Writer and Reader do the byte
// conversion; the encode and decode functions hand them matching offsets, so a field can only move
// if both sides change together. A load goes through readSlot, which checks the header before
// using its screen count to reach the records. A save reads the old file, lets withSlot overwrite
// one slot in memory and then replaces the file as a whole.
class Writer
{
public:
    // The block starts as zeros, so gaps between fields, such as bytes 9 to 11 of a record, and
    // the unused rest of a name are written as zeros.
    explicit Writer(int size) : m_bytes(size, '\0') {}
    void int32(int offset, int32_t value)
    {
        qToLittleEndian<qint32>(value, reinterpret_cast<uchar *>(m_bytes.data() + offset));
    }
    void byte(int offset, uint8_t value) { m_bytes[offset] = char(value); }
    void rect(int offset, const WallRect &rect)
    {
        int32(offset, rect.left);
        int32(offset + 4, rect.top);
        int32(offset + 8, rect.right);
        int32(offset + 12, rect.bottom);
    }
    // 50 UTF-16LE characters, always ending in a zero.
    void name(int offset, const QString &text)
    {
        // Cutting to one unit less than the field leaves its last unit at the buffer's zero, which
        // is the terminator Reader::name looks for.
        const QString kept = text.left(WallScreen::NameLength - 1);
        for (int i = 0; i < kept.size(); ++i)
            qToLittleEndian<quint16>(kept.at(i).unicode(),
                                     reinterpret_cast<uchar *>(m_bytes.data() + offset + 2 * i));
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    // No bounds check here: the view must hold the full header or record, which readSlot ensures
    // by slicing exact sizes. The conversion copes with unaligned addresses.
    int32_t int32(int offset) const { return qFromLittleEndian<qint32>(m_bytes.data() + offset); }
    uint8_t byte(int offset) const { return uint8_t(m_bytes.at(offset)); }
    WallRect rect(int offset) const
    {
        return {int32(offset), int32(offset + 4), int32(offset + 8), int32(offset + 12)};
    }
    // Appends units up to the first zero, so the string must be empty on entry. When no unit of
    // the field is zero the result is false and the text holds the whole field.
    bool name(int offset, QString *text) const
    {
        for (int i = 0; i < WallScreen::NameLength; ++i) {
            const char16_t unit = qFromLittleEndian<quint16>(m_bytes.data() + offset + 2 * i);
            if (unit == 0)
                return true;
            text->append(QChar(unit));
        }
        return false;
    }

private:
    // A view, not a copy: the bytes must outlive the Reader.
    QByteArrayView m_bytes;
};

} // namespace

QByteArray encodeHeader(const SceneHeader &header)
{
    Writer w(HeaderSize);
    w.rect(0, header.wallRect);
    // The order here is the order in the file. Entry i lands at 16 + 4 * i, so cellHeight, entry
    // 9, sits at 52 and the valid byte follows at 56.
    const int32_t fields[] = {
        header.rows,         header.columns,       header.available,       header.screenCount,
        header.currentPanel, header.selectedCount, header.selectedColumns, header.selectedRows,
        header.cellWidth,    header.cellHeight};
    for (int i = 0; i < 10; ++i)
        w.int32(16 + 4 * i, fields[i]);
    w.byte(56, header.valid);
    return w.bytes();
}

// Checks nothing. A slot of zeros decodes to valid 0, which headerAcceptable turns down.
SceneHeader decodeHeader(QByteArrayView bytes)
{
    const Reader r(bytes);
    SceneHeader header;
    header.wallRect = r.rect(0);
    header.rows = r.int32(16);
    header.columns = r.int32(20);
    header.available = r.int32(24);
    header.screenCount = r.int32(28);
    header.currentPanel = r.int32(32);
    header.selectedCount = r.int32(36);
    header.selectedColumns = r.int32(40);
    header.selectedRows = r.int32(44);
    header.cellWidth = r.int32(48);
    header.cellHeight = r.int32(52);
    header.valid = r.byte(56);
    return header;
}

// Each name takes 100 bytes, 28 to 127 and 192 to 291. After the single-byte flags the next
// integer starts at a multiple of four, as with 177 and then 180. The last integer at 316 ends the
// record at 320.
QByteArray encodeRecord(const WallScreen &s)
{
    Writer w(RecordSize);
    w.int32(0, s.index);
    w.byte(4, s.inUse);
    w.byte(5, s.current);
    w.byte(6, s.stitched);
    w.byte(7, s.selected);
    w.byte(8, s.excluded);
    w.int32(12, s.innerWidth);
    w.int32(16, s.outerWidth);
    w.int32(20, s.innerHeight);
    w.int32(24, s.outerHeight);
    w.name(28, s.name);
    w.rect(128, s.cellRect);
    w.int32(144, s.output);
    w.int32(148, s.outputType);
    w.int32(152, s.outputFormat);
    w.int32(156, s.input);
    w.int32(160, s.marginLeft);
    w.int32(164, s.marginRight);
    w.int32(168, s.marginTop);
    w.int32(172, s.marginBottom);
    w.byte(176, s.groupValid);
    w.byte(177, s.isAnchor);
    w.int32(180, s.anchorIndex);
    w.int32(184, s.spanColumns);
    w.int32(188, s.spanRows);
    w.name(192, s.groupName);
    w.rect(292, s.groupRect);
    w.byte(308, s.syncLock);
    w.int32(312, s.rowPosition);
    w.int32(316, s.columnPosition);
    return w.bytes();
}

// Resets the record first because Reader::name appends. The other fields are filled before the
// names are judged, so after false the record is partly filled and must be dropped.
bool decodeRecord(QByteArrayView bytes, WallScreen *s)
{
    const Reader r(bytes);
    *s = WallScreen{};
    s->index = r.int32(0);
    s->inUse = r.byte(4);
    s->current = r.byte(5);
    s->stitched = r.byte(6);
    s->selected = r.byte(7);
    s->excluded = r.byte(8);
    s->innerWidth = r.int32(12);
    s->outerWidth = r.int32(16);
    s->innerHeight = r.int32(20);
    s->outerHeight = r.int32(24);
    s->cellRect = r.rect(128);
    s->output = r.int32(144);
    s->outputType = r.int32(148);
    s->outputFormat = r.int32(152);
    s->input = r.int32(156);
    s->marginLeft = r.int32(160);
    s->marginRight = r.int32(164);
    s->marginTop = r.int32(168);
    s->marginBottom = r.int32(172);
    s->groupValid = r.byte(176);
    s->isAnchor = r.byte(177);
    s->anchorIndex = r.int32(180);
    s->spanColumns = r.int32(184);
    s->spanRows = r.int32(188);
    s->groupRect = r.rect(292);
    s->syncLock = r.byte(308);
    s->rowPosition = r.int32(312);
    s->columnPosition = r.int32(316);
    return r.name(28, &s->name) && r.name(192, &s->groupName);
}

SceneHeader headerOf(const WallLayout &layout)
{
    SceneHeader header;
    header.wallRect = layout.wallRect;
    header.rows = layout.rows;
    header.columns = layout.columns;
    header.available = layout.available;
    header.screenCount = layout.screenCount;
    header.currentPanel = layout.currentPanel;
    header.selectedCount = layout.selectedCount;
    header.selectedColumns = layout.selectedColumns;
    header.selectedRows = layout.selectedRows;
    header.cellWidth = layout.cellWidth;
    header.cellHeight = layout.cellHeight;
    // Only the value 1 passes headerAcceptable, so this is what marks the slot as written.
    header.valid = 1;
    return header;
}

// Takes over every header field except valid, which has no counterpart in the layout. It does not
// check ranges, so the header should have passed readSlot.
WallLayout layoutOf(const SceneHeader &header)
{
    WallLayout layout;
    layout.wallRect = header.wallRect;
    layout.rows = header.rows;
    layout.columns = header.columns;
    layout.available = header.available;
    layout.screenCount = header.screenCount;
    layout.currentPanel = header.currentPanel;
    layout.selectedCount = header.selectedCount;
    layout.selectedColumns = header.selectedColumns;
    layout.selectedRows = header.selectedRows;
    layout.cellWidth = header.cellWidth;
    layout.cellHeight = header.cellHeight;
    return layout;
}

namespace {

bool headerAcceptable(const SceneHeader &h, const Limits &limits)
{
    const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    // Rows and columns are bounded before they are multiplied. A 3 by 4 wall must state 12
    // screens; with 8 outputs its available count may be 0 to 8 and its current panel -1 to 11,
    // where -1 means none.
    return h.valid == 1 && within(h.rows, 1, WallLayout::MaxRows) &&
           within(h.columns, 1, WallLayout::MaxColumns) && h.screenCount == h.rows * h.columns &&
           within(h.available, 0, std::min(h.screenCount, limits.outputs)) &&
           within(h.currentPanel, -1, h.screenCount - 1) &&
           // The selection is what a stitch joins: it must lie within the wall.
           within(h.selectedCount, 0, h.screenCount) && within(h.selectedColumns, 0, h.columns) &&
           within(h.selectedRows, 0, h.rows) &&
           within(h.cellWidth, WallLayout::MinCellWidth, WallLayout::MaxCellWidth) &&
           within(h.cellHeight, WallLayout::MinCellHeight, WallLayout::MaxCellHeight);
}

bool recordAcceptable(const WallScreen &s, int position, int screenCount, const Limits &limits)
{
    // The stored index must equal the position, which rules out swapped or repeated records. Ports
    // count from zero, so 16 outputs allow 0 to 15. The anchor is checked only for stitched
    // screens; spans are checked for all, and 0 is accepted.
    return s.index == position && s.output >= 0 && s.output < limits.outputs && s.input >= 0 &&
           s.input < limits.inputs && s.outputType >= 0 && s.outputType <= 12 &&
           (!s.stitched || (s.anchorIndex >= 0 && s.anchorIndex < screenCount)) &&
           // A group larger than any wall would overflow the pixel rectangles of its cells.
           s.spanColumns >= 0 && s.spanColumns <= WallLayout::MaxColumns && s.spanRows >= 0 &&
           s.spanRows <= WallLayout::MaxRows;
}

} // namespace

std::optional<Slot> readSlot(QByteArrayView file, int slot, const Limits &limits)
{
    if (slot < 0 || slot >= SlotCount || file.size() < qsizetype(slot + 1) * HeaderSize)
        return std::nullopt;
    Slot result;
    result.header = decodeHeader(file.sliced(qsizetype(slot) * HeaderSize, HeaderSize));
    if (!headerAcceptable(result.header, limits))
        return std::nullopt;
    // Slot 2, for example, starts at 600 + 2 * 81920 = 164440.
    const qsizetype area = RecordsOffset + qsizetype(slot) * SlotAreaSize;
    const int count = result.header.screenCount;
    // Only the records the grid uses must exist, not the full area: a 3 by 4 wall in slot 0 needs
    // 600 + 12 * 320 = 4440 bytes. This also keeps the slices below inside the view.
    if (file.size() < area + qsizetype(count) * RecordSize)
        return std::nullopt;
    result.screens.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        WallScreen &screen = result.screens[size_t(i)];
        if (!decodeRecord(file.sliced(area + qsizetype(i) * RecordSize, RecordSize), &screen) ||
            !recordAcceptable(screen, i, count, limits))
            return std::nullopt;
    }
    return result;
}

// The slot must be 0 to 9, which SceneStore::save checks before calling. Records beyond the given
// screens keep their old bytes; readSlot goes no further than the header's screenCount.
QByteArray withSlot(QByteArray file, int slot, const SceneHeader &header,
                    const std::vector<WallScreen> &screens)
{
    // The cap keeps a long list from running into the next slot's area.
    const int count = std::min<int>(int(screens.size()), RecordsPerSlot);
    const qsizetype area = RecordsOffset + qsizetype(slot) * SlotAreaSize;
    const qsizetype needed = area + qsizetype(count) * RecordSize;
    // Grows just to the end of the last record written. That always covers the header table too,
    // since the areas start behind it.
    if (file.size() < needed)
        file.append(QByteArray(needed - file.size(), '\0'));
    // Both replacements swap blocks of equal length, so no other offset moves.
    file.replace(qsizetype(slot) * HeaderSize, HeaderSize, encodeHeader(header));
    for (int i = 0; i < count; ++i)
        file.replace(area + qsizetype(i) * RecordSize, RecordSize,
                     encodeRecord(screens[size_t(i)]));
    return file;
}

} // namespace SceneFile

QString SceneStore::writePath() const
{
    return m_paths.programFileForWriting(SceneFile::FileName);
}

QString SceneStore::readPath() const
{
    const QString written = writePath();
    if (QFileInfo::exists(written))
        return written;
    return QDir(m_paths.programFolder).filePath(SceneFile::FileName);
}

std::optional<SceneFile::Slot> SceneStore::load(int slot, const SceneFile::Limits &limits) const
{
    QFile file(readPath());
    if (slot < 0 || slot >= SceneFile::SlotCount || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // No slot reaches past the tenth record area, so nothing beyond it is read.
    const qint64 largest =
        SceneFile::RecordsOffset + qint64(SceneFile::SlotCount) * SceneFile::SlotAreaSize;
    // The read may return fewer bytes, or none after an error; readSlot refuses whatever is too
    // short for the slot.
    return SceneFile::readSlot(file.read(largest), slot, limits);
}

bool SceneStore::save(int slot, const SceneHeader &header,
                      const std::vector<WallScreen> &screens) const
{
    if (slot < 0 || slot >= SceneFile::SlotCount)
        return false;
    QByteArray content;
    // Starting from the copy a load would read means that a first save into the data folder
    // carries over the slots of the program folder. With no file at all the content stays empty,
    // and the other slots grown as zeros read as never written.
    QFile old(readPath());
    if (old.exists()) {
        // The other slots must survive: a file that exists but cannot be read is not replaced.
        if (!old.open(QIODevice::ReadOnly))
            return false;
        content = old.readAll();
        // readAll can return part of the data when it fails, so only the error state tells a short
        // file from a broken read.
        if (old.error() != QFileDevice::NoError)
            return false;
    }
    content = SceneFile::withSlot(std::move(content), slot, header, screens);
    // A save cut short by a crash or a power cut leaves its temporary file beside the file.
    removeStaleSaveFiles(writePath());
    return writeFileAtomically(writePath(), content);
}
