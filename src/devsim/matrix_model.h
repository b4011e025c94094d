// The simulated matrix switcher: one request frame in, the answer frames out, with no I/O. It
// keeps routes, board states, OSD, wall layout, scenes and front-panel texts, and relays the
// network module's configuration.
#pragma once

#include "devsim/device_request.h"
#include "devsim/matrix_config.h"
#include "devsim/osd_sim.h"
#include "devsim/signal_ports.h"
#include "devsim/wall_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace Devsim {

class NetworkModuleModel;

class MatrixModel
{
public:
    static constexpr int LcmLineSize = 21; // 20 characters and a terminating zero

    // module may be null: the matrix then refuses the module configuration requests.
    explicit MatrixModel(const MatrixConfig &config, NetworkModuleModel *module = nullptr);
    // The parts keep references to the configuration, so the model stays where it was built.
    MatrixModel(const MatrixModel &) = delete;
    MatrixModel &operator=(const MatrixModel &) = delete;

    // The answers to one whole, valid request frame; empty when the device stays silent.
    AnswerFrames answer(QByteArrayView frame);
    // What the matrix reports unasked after the connect probe: device information, route table.
    AnswerFrames connectReports() const { return {deviceInformation(), routeTable()}; }
    QByteArray deviceInformation() const;
    QByteArray routeTable() const;
    // A switch made on the device's own front panel (0-based ports): the route reports it sends
    // unasked, or nothing for a port the matrix does not have.
    AnswerFrames frontPanelSwitch(int input, int output);

    const MatrixConfig &config() const { return m_config; }
    int routedInput(int output) const;
    const SignalPorts &signalPorts() const { return m_signal; }
    const OsdSim &osd() const { return m_osd; }
    const WallStore &wall() const { return m_wall; }

private:
    struct Scene
    {
        std::vector<int> routes;
        WallStore::Layout layout;
    };
    using Route = std::pair<int, int>; // input, output

    AnswerFrames singleSwitch(const DeviceRequest &request);
    AnswerFrames multiRoute(const DeviceRequest &request);
    AnswerFrames switchLoopNames(const DeviceRequest &request);
    AnswerFrames sceneCapability(const DeviceRequest &request);
    AnswerFrames saveScene(const DeviceRequest &request);
    AnswerFrames recallScene(const DeviceRequest &request);
    AnswerFrames moduleConfiguration(const DeviceRequest &request);
    AnswerFrames moduleWrite(const DeviceRequest &request);
    // Applies the routes and reports them in the form the tool reads for this matrix size.
    AnswerFrames applyRoutes(const QList<Route> &routes);
    QByteArray lcmLine(int index) const;

    MatrixConfig m_config;
    NetworkModuleModel *m_module;
    std::vector<int> m_routes; // input per output
    SignalPorts m_signal;
    OsdSim m_osd;
    WallStore m_wall;
    std::vector<std::optional<Scene>> m_scenes;
    bool m_lcmDefault = true;
    QByteArray m_lcmLines[2];
};

} // namespace Devsim
