// Switching routes and waiting for the device's route reports.
#include "wall/switch_routes_operation.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/matrix_commands.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"

#include <algorithm>

namespace {

// Checks the requested routes, splits them between the wall and plain requests, then waits until
// the device has reported each output concerned. begin() does the checks first and sends only
// after they pass; outputs of stitched groups go through the wall model, the rest through
// sendPlain(). Both kinds are entered in m_switched by expect(), and routeReported() compares that
// list with m_reports to decide when and how to finish. The timeout armed at the end of begin()
// grows with the number of groups and plain routes.
constexpr uint8_t SingleSwitchCode = 0x01;
// The pause the wall holds after setting an input board to 1080p60, and a little more.
constexpr int GroupSwitchExtraMs = WallModel::InputSettleMs + 500;

// True for an empty list too: routes[0] is read only inside the lambda, which does not run when
// there is nothing to test.
bool oneInput(const RoutePairs &routes)
{
    return std::all_of(routes.begin(), routes.end(), [&routes](const RoutePair &route) {
        return route.input == routes[0].input;
    });
}

} // namespace

SwitchRoutesOperation::SwitchRoutesOperation(DeviceSession &session, RoutingModel &routing,
                                             WallModel *wall, RoutePairs routes, WallRule rule,
                                             Form form, QObject *parent)
    : DeviceOperation(session, parent), m_routing(routing), m_wall(wall),
      m_routes(std::move(routes)), m_rule(rule), m_form(form)
{
}

RoutePairs SwitchRoutesOperation::reported() const
{
    RoutePairs reported;
    for (const RoutePair &route : m_switched) {
        const auto report = m_reports.constFind(route.output);
        if (report != m_reports.constEnd())
            reported.append({route.output, *report});
    }
    return reported;
}

// Returns an empty string when the routes are acceptable. Indexes count from 0 but the texts count
// from 1: output index 16 on a device with 16 outputs gives "16 outputs, not 17".
QString SwitchRoutesOperation::checkRoutes() const
{
    if (m_routes.isEmpty())
        return QStringLiteral("no route to switch");
    const int outputs = m_routing.outputCount();
    const int inputs = m_routing.inputCount();
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        const RoutePair &route = m_routes[i];
        if (route.output < 0 || route.output >= outputs)
            return QStringLiteral("the device has %1 outputs, not %2")
                .arg(outputs)
                .arg(route.output + 1);
        if (route.input < 0 || route.input >= inputs)
            return QStringLiteral("the device has %1 inputs, not %2")
                .arg(inputs)
                .arg(route.input + 1);
        // An exact repeat of a route passes here and is dropped later. Two inputs for one output
        // must stop, because expect() keeps one input per output and the other could not be
        // confirmed.
        for (qsizetype j = 0; j < i; ++j) {
            if (m_routes[j].output == route.output && m_routes[j].input != route.input)
                return QStringLiteral("output %1 is given two inputs").arg(route.output + 1);
        }
    }
    if (m_form == Form::Crosspoint && m_routes.size() != 1)
        return QStringLiteral("a single switch takes exactly one route");
    if (m_form == Form::Selection && !oneInput(m_routes))
        return QStringLiteral("a multi-route request of the port button view takes one input");
    return {};
}

// The first entry for an output wins, so begin() adds the requested routes before the ones the
// wall returns for whole groups.
void SwitchRoutesOperation::expect(int output, int input)
{
    for (const RoutePair &route : std::as_const(m_switched)) {
        if (route.output == output)
            return;
    }
    m_switched.append({output, input});
}

void SwitchRoutesOperation::begin()
{
    if (const QString problem = checkRoutes(); !problem.isEmpty()) {
        finish(OperationResult::invalid(problem));
        return;
    }

    // The routes of outputs that stitched groups use, by input.
    RoutePairs plain;
    QMap<int, QList<int>> groupsByInput;
    for (const RoutePair &route : std::as_const(m_routes)) {
        // Without a wall no route counts as grouped, so groupsByInput stays empty and the loops
        // below that use m_wall do not run their bodies.
        const QList<int> groups = m_wall ? m_wall->groupsFedBy(route.output) : QList<int>();
        if (groups.isEmpty()) {
            plain.append(route);
            continue;
        }
        if (m_rule == WallRule::Refuse) {
            finish(OperationResult::refused(
                uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall")));
            return;
        }
        QList<int> &known = groupsByInput[route.input];
        for (int group : groups) {
            // Two requested outputs may belong to the same group; listing it once keeps it from
            // being switched twice and from lengthening the timeout twice.
            if (!known.contains(group))
                known.append(group);
        }
    }
    // This pass only asks the wall about each input. Switching waits for the second loop, so a
    // refusal for a later input leaves no group already switched.
    bool reminder = false;
    for (auto it = groupsByInput.cbegin(); it != groupsByInput.cend(); ++it) {
        bool needsReminder = false;
        const QString refusal = m_wall->groupInputRefusal(it.key(), &needsReminder);
        if (!refusal.isEmpty()) {
            finish(OperationResult::refused(refusal));
            return;
        }
        reminder = reminder || needsReminder;
    }
    // The wall sends through its own ordered steps, which cannot say the link is down.
    if (!groupsByInput.isEmpty() && !session().link().activeTransportConnected()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }

    for (const RoutePair &route : std::as_const(m_routes))
        expect(route.output, route.input);
    int timeoutMs = ReportTimeoutMs;
    for (auto it = groupsByInput.cbegin(); it != groupsByInput.cend(); ++it) {
        for (int output : m_wall->switchGroups(it.value(), it.key()))
            expect(output, it.key());
        // Two groups on one input add twice GroupSwitchExtraMs to the base of 3000 ms.
        timeoutMs += GroupSwitchExtraMs * int(it.value().size());
    }
    // Only now: the wall records the routes it sends in the routing model itself, which is no
    // report of the device.
    connect(&m_routing, &RoutingModel::routeReported, this, &SwitchRoutesOperation::routeReported);
    if (reminder)
        m_doneMessage = WallModel::stitchReminderText();
    if (!plain.isEmpty()) {
        sendPlain(plain);
        // The division is whole: 50 plain routes add nothing to the base time, 51 add 3000 ms and
        // 102 add 6000 ms.
        timeoutMs += ReportTimeoutMs * int(plain.size() / PairsPerRequest);
    }
    if (!isFinished())
        armTimeout(timeoutMs, uiText("Hint_DeviceResponseTimeout"));
}

void SwitchRoutesOperation::sendPlain(const RoutePairs &routes)
{
    Form form = m_form;
    // The choice looks at what is left after grouped outputs were taken out: three requested
    // routes of which two belong to a group leave one, which goes as a single switch.
    if (form == Form::Automatic)
        form = routes.size() == 1 ? Form::Crosspoint
               : oneInput(routes) ? Form::Selection
                                  : Form::Pairs;
    if (form == Form::Crosspoint && routes.size() != 1)
        form = Form::Pairs; // what is left of a single switch beside a group
    switch (form) {
    case Form::Crosspoint:
        send(MatrixCommands::singleSwitch(routes[0].input, routes[0].output,
                                          session().device().largeMatrix));
        return;
    case Form::Selection: {
        // As the port button view builds it: bit 0x80 >> (output mod 8) of byte output / 8,
        // up to the byte of the highest output.
        int highest = 0;
        for (const RoutePair &route : routes)
            highest = std::max(highest, route.output);
        // Outputs 0 and 9 give 9 / 8 + 1 = 2 bytes: output 0 sets 0x80 in byte 0, output 9 sets
        // 0x80 >> 1 = 0x40 in byte 1.
        QByteArray bitmap(highest / 8 + 1, '\0');
        for (const RoutePair &route : routes)
            bitmap[route.output / 8] =
                char(uint8_t(bitmap[route.output / 8]) | (0x80 >> (route.output % 8)));
        // One input stands for the whole list: checkRoutes() or the automatic choice has made sure
        // the routes share it.
        send(MatrixCommands::multiRouteBitmap(routes[0].input, bitmap));
        return;
    }
    default:
        break;
    }
    // The order turns round here, from output first in a route to input first in a pair, and
    // repeated routes are dropped.
    QList<QPair<int, int>> pairs;
    for (const RoutePair &route : routes) {
        if (!pairs.contains({route.input, route.output}))
            pairs.append({route.input, route.output});
    }
    // 120 pairs go out as requests of 51, 51 and 18, since mid() stops at the end of the list. The
    // first send that fails ends the loop.
    for (qsizetype first = 0; first < pairs.size(); first += PairsPerRequest) {
        if (!send(MatrixCommands::multiRoutePairs(pairs.mid(first, PairsPerRequest))))
            return;
    }
}

QString SwitchRoutesOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return refusal.code == SingleSwitchCode || refusal.code == RoutingModel::MultiRouteCommand
               ? refusal.text()
               : QString();
}

void SwitchRoutesOperation::routeReported(int output, int input)
{
    // The connection stays in place after the operation has finished, so later reports still
    // arrive here and must not finish it again.
    if (isFinished())
        return;
    // Reports for outputs outside m_switched are stored too but decide nothing. A newer report for
    // an output replaces the older one while others are still awaited.
    m_reports[output] = input;
    QString mismatch;
    for (const RoutePair &route : std::as_const(m_switched)) {
        const auto report = m_reports.constFind(route.output);
        // One missing report postpones the verdict, even if another output already disagrees.
        if (report == m_reports.constEnd())
            return;
        if (*report != route.input && mismatch.isEmpty())
            mismatch = QStringLiteral("the device reported output %1 on input %2, not %3")
                           .arg(route.output + 1)
                           .arg(*report + 1)
                           .arg(route.input + 1);
    }
    finish(mismatch.isEmpty() ? OperationResult::done(m_doneMessage)
                              : OperationResult::refused(mismatch));
}
