// The video wall state the simulated matrix keeps: the group membership set by 0x90..0x92 and the
// whole layout uploaded and read back with 0x93, single or chunked by chassis size.
#pragma once

#include "devsim/device_request.h"
#include "devsim/matrix_config.h"

#include <QList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace Devsim {

class WallStore
{
public:
    struct Entry
    {
        uint8_t flags = 0; // bit 0 stitched, bit 1 sync lock, bit 2 excluded
        uint8_t anchor = 0;
        uint8_t output = 0;
        uint8_t marginLeft = 0;
        uint8_t marginRight = 0;
        uint8_t marginTop = 0;
        uint8_t marginBottom = 0;
        int input = -1; // -1: not uploaded, the routed input is reported instead
    };
    struct Layout
    {
        int count = 0;
        int rows = 0;
        int columns = 0;
        QList<Entry> entries;
    };
    struct Membership
    {
        uint8_t spanRows = 0;
        uint8_t spanColumns = 0;
        uint8_t rowPosition = 0;
        uint8_t columnPosition = 0;
        uint8_t syncLock = 0;
        std::array<uint8_t, 4> margins{};
    };

    WallStore(const MatrixConfig &config, std::function<int(int)> routedInput);

    static bool handles(uint8_t code) { return code >= 0x90 && code <= 0x93; }
    AnswerFrames answer(const DeviceRequest &request);

    const Layout &layout() const { return m_layout; }
    void setLayout(const Layout &layout) { m_layout = layout; }
    const Membership &membership(int output) const { return m_members.at(output); }
    // Entries per chunk for this chassis, or 0 when the layout travels in one message.
    int chunkSize() const;
    // Bytes per entry in the device's answers, as the tool decodes them: chunks always carry the
    // compact entries, also on enhanced devices.
    int answerEntrySize(bool chunked) const;
    // The layout of --layout: one stitched group over the first outputs, anchored at screen 0.
    static Layout oneGroup(int rows, int columns, int outputs);

private:
    AnswerFrames join(const DeviceRequest &request);
    AnswerFrames margins(const DeviceRequest &request);
    AnswerFrames syncLock(const DeviceRequest &request);
    AnswerFrames layoutRequest(const DeviceRequest &request);
    AnswerFrames layoutAnswer() const;
    QByteArray entryBytes(const Entry &entry, int size) const;
    static bool readEntry(QByteArrayView bytes, Entry &entry);

    const MatrixConfig &m_config;
    std::function<int(int)> m_routedInput;
    std::vector<Membership> m_members;
    Layout m_layout;
};

} // namespace Devsim
