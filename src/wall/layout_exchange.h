// The wall layout message (command 0x93) in both directions: the upload payloads, single or in
// chunks for large chassis, and the staging area that a read answer is decoded into before the
// model takes it over whole.
#pragma once

#include "wall/wall_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <functional>

namespace LayoutExchange {

inline constexpr int ChunkedChassis = 36;
inline constexpr int HeaderSize = 5;
inline constexpr int MaxPayload = 255; // the one-byte length of a frame

// Entries per chunk: 18 on a 36-port chassis, 20 above, 0 below (one message).
int chunkSize(int chassisSize);
// {flags, anchor, output, (marginLeft << 4) | (marginTop & 0x0F)} and the routed input if asked.
QByteArray compactEntry(const LayoutEntry &entry, bool withInputByte);
QByteArray longEntry(const LayoutEntry &entry);

struct DeviceForm
{
    bool enhanced = false;
    bool entryHasInputByte = false;
    int chassisSize = 0;
};

struct Upload
{
    QList<QByteArray> payloads; // one 0x93 payload each, in sending order
    // A single message that would not fit the frame: nothing is to be sent.
    bool tooLong = false;
    int maxEntries = 0; // with tooLong: how many screens one message can carry
};

// The most entries one upload carries: what a single message holds below the chunked chassis,
// else the one-byte count.
int maxUploadEntries(const DeviceForm &form);

// The payloads of one upload of these entries (count = entries.size(), at most 255).
Upload uploadPayloads(const QList<LayoutEntry> &entries, int rows, int columns,
                      const DeviceForm &form);

// Bytes per entry in a read answer: 8 when enhanced (single form only), else 5 with the input
// byte, else 4. Chunks carry compact entries also on enhanced devices.
int answerEntrySize(const DeviceForm &form, bool chunked);

} // namespace LayoutExchange

// Where a read answer is decoded. Nothing outside these 256 entries is ever written, and an
// answer that fails a check changes nothing at all.
class LayoutStaging
{
public:
    static constexpr int Capacity = 256;

    struct Context
    {
        LayoutExchange::DeviceForm form;
        int outputs = 0;
        // The routed input of an output, for entries that do not carry it.
        std::function<int(int output)> routedInput;
    };

    enum class Result { Malformed, Partial, Complete };

    // Single form: {count, rows, columns, entries...}.
    Result decodeWhole(QByteArrayView payload, const Context &context);
    // Chunk k of the chunked form, its first two bytes already stripped.
    Result decodeChunk(int chunkIndex, QByteArrayView data, const Context &context);

    bool ready() const { return m_ready; }
    void clearReady() { m_ready = false; }
    int count() const { return m_count; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const LayoutEntry &entry(int index) const { return m_entries[size_t(index)]; }

private:
    static bool headerValid(int count, int rows, int columns, const Context &context);
    static bool decodeEntries(QByteArrayView bytes, int entries, int entrySize, int count,
                              const Context &context, QList<LayoutEntry> *decoded);

    std::array<LayoutEntry, Capacity> m_entries{};
    int m_count = 0;
    int m_rows = 0;
    int m_columns = 0;
    bool m_ready = false;
};
