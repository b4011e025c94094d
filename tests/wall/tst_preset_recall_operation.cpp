// Recalling presets against qelvo-devsim: routes scrambled and put back in requests of 51 pairs,
// a preset of another size recalls what fits and says what it left out.
#include "common/recording_notifier.h"
#include "operation_session.h"
#include "wall/preset_recall_operation.h"
#include "wall/switch_routes_operation.h"

namespace {

// Builds one {output, input} pair per output in rising output order, so the result compares
// directly with a list made by a loop over the outputs. An output whose currentInput is negative
// gets no pair.
RoutePairs currentRoutes(const RoutingModel &routing)
{
    RoutePairs routes;
    for (int output = 0; output < routing.outputCount(); ++output) {
        if (routing.port(output).currentInput >= 0)
            routes.append({output, routing.port(output).currentInput});
    }
    return routes;
}

} // namespace

class TestPresetRecallOperation : public QObject
{
    Q_OBJECT
private slots:
    void recallPutsScrambledRoutesBack()
    {
        RecordingNotifier notifier;
        OperationSim sim;
        QVERIFY2(sim.start({"--outputs", "60", "--inputs", "8"}),
                 qPrintable(sim.process.errorText()));
        OperationSession core(sim.port);
        QVERIFY(core.connect());

        RoutePairs wanted;
        for (int output = 0; output < 60; ++output)
            wanted.append({output, (output * 3) % 8});
        SwitchRoutesOperation setUp(core.session, core.routing, &core.wall, wanted,
                                    WallRule::Refuse, SwitchRoutesOperation::Form::Pairs);
        QVERIFY(DeviceOperation::run(setUp).succeeded());
        // The preset is taken from the routing model, not copied from wanted, so the comparison
        // below shows that the first switch really reached the model.
        const Preset saved{QStringLiteral("Show"), 60, 8, currentRoutes(core.routing)};
        QCOMPARE(saved.routes, wanted);

        // Each output gets a different input here: (output + 5) % 8 would equal (output * 3) % 8
        // only if 2 * output left 5 modulo 8, and an even number cannot. The recall therefore has
        // all 60 routes to put back.
        RoutePairs scrambled;
        for (int output = 0; output < 60; ++output)
            scrambled.append({output, (output + 5) % 8});
        SwitchRoutesOperation scramble(core.session, core.routing, &core.wall, scrambled,
                                       WallRule::Refuse, SwitchRoutesOperation::Form::Pairs);
        QVERIFY(DeviceOperation::run(scramble).succeeded());
        QVERIFY(core.drain());
        // Counted after drain(), so that the scramble's own requests stay out of the difference
        // checked at the end.
        const qsizetype before = sim.requests({0x94}).size();

        PresetRecallOperation recall(core.session, core.routing, &core.wall, saved, false);
        const OperationResult result = DeviceOperation::run(recall);
        QVERIFY2(result.succeeded(), qPrintable(result.message));
        QCOMPARE(recall.reported(), wanted);
        QCOMPARE(currentRoutes(core.routing), wanted);
        QVERIFY(core.drain());
        QCOMPARE(sim.requests({0x94}).size() - before, 2); // 51 pairs, then 9
    }

    void presetOfAnotherSizeRecallsWhatFits()
    {
        RecordingNotifier notifier;
        OperationSim sim;
        QVERIFY2(sim.start({"--outputs", "8", "--inputs", "8"}),
                 qPrintable(sim.process.errorText()));
        OperationSession core(sim.port);
        QVERIFY(core.connect());

        const Preset big{QStringLiteral("Big room"), 16, 16, {{1, 2}, {3, 12}, {12, 1}, {7, 6}}};
        PresetRecallOperation recall(core.session, core.routing, &core.wall, big, false);
        const OperationResult result = DeviceOperation::run(recall);
        QVERIFY2(result.succeeded(), qPrintable(result.message));
        // Output and input must both be below 8. {3, 12} fails by its input and {12, 1} by its
        // output; the message counts outputs from 1 and so calls them 4 and 13.
        QCOMPARE(recall.reported(), (RoutePairs{{1, 2}, {7, 6}}));
        QCOMPARE(recall.plan().outsideMatrix, (RoutePairs{{3, 12}, {12, 1}}));
        QCOMPARE(
            result.message,
            QStringLiteral("Left out: the routes of output 4, 13 do not fit this 8 x 8 matrix."));

        // With its single route outside the matrix there is nothing to switch, and the operation
        // ends as Invalid instead of succeeding without a route.
        const Preset nothingFits{QStringLiteral("Far"), 16, 16, {{12, 1}}};
        PresetRecallOperation empty(core.session, core.routing, &core.wall, nothingFits, false);
        QCOMPARE(DeviceOperation::run(empty).outcome, OperationResult::Outcome::Invalid);
    }
};

QTEST_GUILESS_MAIN(TestPresetRecallOperation)
#include "tst_preset_recall_operation.moc"
