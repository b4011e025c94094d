// What the advanced switch page holds per output: its check mark and the inputs it cycles
// through. Lives on the UI thread until the page is rebuilt; nothing of it is saved.
#pragma once

#include "advswitch/loop_settings.h"

#include <QObject>
#include <QString>
#include <vector>

class SwitchAssignments : public QObject
{
    Q_OBJECT
public:
    // Why "Start" refuses to run.
    enum class StartProblem { None, NoOutputChecked, NoInputSelected };

    explicit SwitchAssignments(QObject *parent = nullptr);

    // Every output unchecked and without inputs.
    void build(int outputs, int inputs);
    int outputCount() const { return int(m_outputs.size()); }
    int inputCount() const { return m_inputs; }

    bool isChecked(int output) const;
    void setChecked(int output, bool checked);
    void setAllChecked(bool checked);
    const std::vector<int> &inputs(int output) const;
    // "-->": every listed output takes exactly these inputs (in the order given); ports out of
    // range are left out.
    void assign(const std::vector<int> &outputs, const std::vector<int> &inputs);

    // The "Input Signal" cell: a blank until inputs were assigned, then "Input 2,5,7" (one-based),
    // empty once an assignment left the list empty.
    QString inputSignalText(int output) const;
    // The outputs a cycle takes: checked and with inputs, in output order.
    ActiveOutputs activeOutputs() const;
    StartProblem startProblem() const;
    // The text key of the information box for a problem.
    static const char *problemTextKey(StartProblem problem);

signals:
    // The check mark or the input list of an output changed.
    void outputChanged(int output);
    // The outputs a cycle would take may have changed.
    void activeOutputsChanged();

private:
    struct Output
    {
        bool checked = false;
        bool assigned = false;
        std::vector<int> inputs;
    };
    bool isValidOutput(int output) const { return output >= 0 && output < outputCount(); }

    std::vector<Output> m_outputs;
    int m_inputs = 0;
};
