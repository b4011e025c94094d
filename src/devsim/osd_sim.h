// The on-screen display state of every simulated port and the OSD requests 0x80..0x89 and the
// clock-digit glyphs 0xBB: sets are echoed, reads answered with the stored values.
#pragma once

#include "devsim/device_request.h"
#include "devsim/matrix_config.h"

#include <QByteArray>
#include <QMap>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Devsim {

class OsdSim
{
public:
    static constexpr int GlyphCount = 20;
    static constexpr int GlyphSize = 32;
    static constexpr int ModeCount = 8;
    static constexpr int FactoryMode = 8;
    static constexpr int MaxCharacterSet = 246;
    using Glyph = std::array<uint8_t, GlyphSize>;

    struct Settings
    {
        uint8_t display = 0;
        uint8_t transparent = 0;
        uint8_t alpha = 128;
        uint8_t positionFlags = 0; // bit 4 absolute, low nibble vertical * 4 + horizontal
        uint16_t x = 0;
        uint16_t y = 0;
        uint8_t fontFamily = 0;
        uint8_t fontSizeByte = 0x40;
        std::array<uint8_t, 3> textColour{0xFE, 0xFE, 0xFE};
        std::array<uint8_t, 3> backColour{0x01, 0x01, 0x01};
        uint8_t width = 16;
        uint8_t height = 2;
        // Text header bytes 1..8 as last written (read flag clear) and its character set or
        // hidden mark; the text lines by line index.
        std::array<uint8_t, 8> header{0x0C, 0x00, 0x01, 10, 1, 0, 0, 0};
        QByteArray characterSet;
        bool characterSetComplete = true;
        QMap<int, QByteArray> lines;
    };
    struct Port
    {
        Settings settings;
        std::array<std::optional<Settings>, ModeCount> modes;
        std::array<Glyph, GlyphCount> glyphs{};
    };

    explicit OsdSim(const MatrixConfig &config);

    static bool handles(uint8_t code) { return (code >= 0x80 && code <= 0x89) || code == 0xBB; }
    AnswerFrames answer(const DeviceRequest &request);

    const Port &port(bool input, int index) const;
    // The last clock the tool set: year, month, day, hour, minute, second digits.
    const QByteArray &clockDigits() const { return m_clock; }
    static std::array<Glyph, GlyphCount> defaultGlyphs();

private:
    // The one-byte settings (transparency, alpha, display): read, or set up to maxValue.
    AnswerFrames byteSetting(const DeviceRequest &request, uint8_t Settings::*field, int maxValue);
    AnswerFrames position(const DeviceRequest &request);
    AnswerFrames font(const DeviceRequest &request);
    AnswerFrames colour(const DeviceRequest &request);
    AnswerFrames textHeader(const DeviceRequest &request);
    AnswerFrames textLine(const DeviceRequest &request);
    AnswerFrames mode(const DeviceRequest &request);
    AnswerFrames size(const DeviceRequest &request);
    AnswerFrames glyph(const DeviceRequest &request);

    // The ports a set addresses (every port of the kind for 0xFE); empty for a bad port.
    std::vector<Port *> addressed(uint8_t port, bool input);
    Port *single(uint8_t port, bool input);

    const MatrixConfig &m_config;
    std::vector<Port> m_outputs;
    std::vector<Port> m_inputs;
    QByteArray m_clock;
};

} // namespace Devsim
