// The board state of every simulated port: types, formats, timings, picture and position values,
// HDCP, audio selection, EDIDs and board versions, with the requests that read and set them.
#pragma once

#include "devsim/device_request.h"
#include "devsim/matrix_config.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace Devsim {

class SignalPorts
{
public:
    static constexpr int EdidSize = 256;
    static constexpr int EdidPartSize = 16;
    static constexpr int PictureItems = 11;
    static constexpr int PositionItems = 4;

    struct Timing
    {
        uint16_t width = 1920;
        uint16_t height = 1080;
        bool progressive = true;
        uint8_t rate = 60;
    };
    using Edid = std::array<uint8_t, EdidSize>;

    struct InputPort
    {
        uint8_t type = 3;
        uint8_t secondType = 0;
        uint8_t format = 6;
        uint8_t audio = 0;
        Timing timing;
        std::array<uint8_t, PositionItems> position{};
        Edid edid{};
    };
    struct OutputPort
    {
        uint8_t type = 7;
        uint8_t feedType = 7;
        uint8_t outputFormat = 7;
        uint8_t feedFormat = 8;
        uint8_t variant = 0; // HDBST connector variant
        uint8_t hdcp = 1;    // HDMI-Direct: 1 off, 2 on
        std::array<uint8_t, PictureItems> picture{};
        std::array<uint8_t, PositionItems> position{};
        Edid edid{};
    };

    // routedInput(output) gives the input an output shows, for the timing it reports.
    SignalPorts(const MatrixConfig &config, std::function<int(int)> routedInput);

    // True when the code is one of the requests handled here.
    static bool handles(uint8_t code);
    AnswerFrames answer(const DeviceRequest &request);

    const InputPort &input(int i) const { return m_inputs[i]; }
    const OutputPort &output(int o) const { return m_outputs[o]; }
    static Edid defaultEdid();

private:
    AnswerFrames portType(const DeviceRequest &request);
    AnswerFrames portFormat(const DeviceRequest &request);
    AnswerFrames portReport(const DeviceRequest &request);
    AnswerFrames timingRead(const DeviceRequest &request);
    AnswerFrames picture(const DeviceRequest &request);
    AnswerFrames position(const DeviceRequest &request);
    AnswerFrames hdcp(const DeviceRequest &request);
    AnswerFrames audio(const DeviceRequest &request);
    AnswerFrames boardVersion(const DeviceRequest &request);
    AnswerFrames outputInformation(const DeviceRequest &request);
    AnswerFrames edidPart(const DeviceRequest &request);
    AnswerFrames fineTuneSwitch(const DeviceRequest &request);

    // The format and timing report an input sends after its own-type read.
    AnswerFrames inputReport(uint8_t port) const;
    bool outputCanMovePicture(int output) const;
    bool validPort(uint8_t port, bool input) const;
    // The ports a request addresses: one, or every port of the kind for port 0xFE.
    std::vector<int> addressed(uint8_t port, bool input) const;
    Timing timingOf(uint8_t port, bool input) const;
    QByteArray timingPayload(uint8_t port, bool input, uint8_t flags) const;

    const MatrixConfig &m_config;
    std::function<int(int)> m_routedInput;
    std::vector<InputPort> m_inputs;
    std::vector<OutputPort> m_outputs;
};

} // namespace Devsim
