// Check marks, input lists and the start check of the advanced switch page.
#include "advswitch/switch_assignments.h"

#include "base/text_tables.h"

#include <algorithm>

// Keeps a check mark, an input list and an assigned flag for each output; the flag tells a list
// that an assignment left empty from one that was not assigned yet. An edit stores its value
// first, then emits outputChanged for the row and activeOutputsChanged once at the end, so a slot
// that reads the reported row finds the new state. activeOutputs filters the records into what a
// cycle runs, and startProblem relies on the same filter. Until build has run there are no valid
// ports.
SwitchAssignments::SwitchAssignments(QObject *parent) : QObject(parent) {}

// Emits no outputChanged, so the caller redraws its rows itself. Negative counts become 0.
void SwitchAssignments::build(int outputs, int inputs)
{
    m_outputs.assign(size_t(std::max(0, outputs)), Output{});
    m_inputs = std::max(0, inputs);
    emit activeOutputsChanged();
}

bool SwitchAssignments::isChecked(int output) const
{
    return isValidOutput(output) && m_outputs[size_t(output)].checked;
}

void SwitchAssignments::setChecked(int output, bool checked)
{
    // An unchanged mark emits nothing, which also ends the round trip when a list reports back a
    // tick that was just written to it.
    if (!isValidOutput(output) || m_outputs[size_t(output)].checked == checked)
        return;
    m_outputs[size_t(output)].checked = checked;
    emit outputChanged(output);
    emit activeOutputsChanged();
}

void SwitchAssignments::setAllChecked(bool checked)
{
    bool changed = false;
    for (int output = 0; output < outputCount(); ++output) {
        if (m_outputs[size_t(output)].checked == checked)
            continue;
        m_outputs[size_t(output)].checked = checked;
        changed = true;
        emit outputChanged(output);
    }
    // One signal for the whole run, so the outputs are published once and not per row.
    if (changed)
        emit activeOutputsChanged();
}

const std::vector<int> &SwitchAssignments::inputs(int output) const
{
    // Returning a reference needs an object that outlives the call. A reference into a record is
    // good until the next build.
    static const std::vector<int> none;
    return isValidOutput(output) ? m_outputs[size_t(output)].inputs : none;
}

void SwitchAssignments::assign(const std::vector<int> &outputs, const std::vector<int> &inputs)
{
    // With 8 inputs, {4, 1, 9} becomes {4, 1}: order and duplicates are kept. An empty result
    // still counts as an assignment.
    std::vector<int> valid;
    for (int input : inputs) {
        if (input >= 0 && input < m_inputs)
            valid.push_back(input);
    }
    bool changed = false;
    for (int output : outputs) {
        if (!isValidOutput(output))
            continue;
        Output &record = m_outputs[size_t(output)];
        record.assigned = true;
        record.inputs = valid;
        changed = true;
        emit outputChanged(output);
    }
    if (changed)
        emit activeOutputsChanged();
}

QString SwitchAssignments::inputSignalText(int output) const
{
    if (!isValidOutput(output))
        return {};
    const Output &record = m_outputs[size_t(output)];
    if (!record.assigned)
        return QStringLiteral(" ");
    if (record.inputs.empty())
        return {};
    QString text = uiText("String_Input");
    for (size_t i = 0; i < record.inputs.size(); ++i)
        text += (i == 0 ? QStringLiteral(" %1") : QStringLiteral(",%1")).arg(record.inputs[i] + 1);
    return text;
}

ActiveOutputs SwitchAssignments::activeOutputs() const
{
    ActiveOutputs active;
    for (int output = 0; output < outputCount(); ++output) {
        const Output &record = m_outputs[size_t(output)];
        if (record.checked && !record.inputs.empty())
            active.push_back({output, record.inputs});
    }
    return active;
}

SwitchAssignments::StartProblem SwitchAssignments::startProblem() const
{
    const bool anyChecked = std::any_of(m_outputs.begin(), m_outputs.end(),
                                        [](const Output &record) { return record.checked; });
    if (!anyChecked)
        return StartProblem::NoOutputChecked;
    // One checked output with inputs is enough to start; checked outputs without inputs are left
    // out by activeOutputs.
    return activeOutputs().empty() ? StartProblem::NoInputSelected : StartProblem::None;
}

const char *SwitchAssignments::problemTextKey(StartProblem problem)
{
    switch (problem) {
    case StartProblem::NoOutputChecked:
        return "NAMESPACE_ADVANCED_SWITCH::String_None_Output_Checked";
    case StartProblem::NoInputSelected:
        return "NAMESPACE_ADVANCED_SWITCH::String_None_Input_Selected";
    case StartProblem::None:
        break;
    }
    return "";
}
