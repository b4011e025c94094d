// Shared fixtures of the control-table tests: the UART setting page's table as the worked example
// of the relative layout rules.
#pragma once

#include "base/control_table.h"
#include "common/recording_notifier.h"

inline ControlEntry control(std::int32_t id, std::int32_t anchorId, std::int32_t placement,
                            const char *textKey = nullptr, std::uint32_t style = 0)
{
    return controlEntry(id, anchorId, placement, textKey, style);
}

// Labels in one column with their lists beside them, "Stream Control" right of the port list with
// its check boxes below it, and the buttons below the last label.
inline ControlTable uartSettingTable()
{
    using namespace ControlStyle;
    ControlTable table;
    ControlGroup labels{ControlClass::Static, 10, 8, {}};
    labels.controls = {
        control(5506, 0, Placement::Fixed, "NAMESPACE_SETTING_UART::String_Port", Visible),
        control(5507, 0, 0x24, "NAMESPACE_SETTING_UART::String_BaudRate"),
        control(5508, 0, 0x24, "NAMESPACE_SETTING_UART::String_DataBit"),
        control(5509, 0, 0x24, "NAMESPACE_SETTING_UART::String_Parity"),
        control(5510, 0, 0x24, "NAMESPACE_SETTING_UART::String_StopBit"),
        control(5511, 5512, 0, "NAMESPACE_SETTING_UART::String_StreamControl"),
    };
    ControlGroup lists{ControlClass::ComboBox, 10, 8, {}};
    for (int i = 0; i < 5; ++i) {
        ControlEntry entry =
            control(5512 + i, 5506 + i, 0, nullptr, i == 0 ? Visible | DropDownList : 0);
        entry.rule.marginSource = 1;
        lists.controls.push_back(entry);
    }
    ControlGroup buttons{ControlClass::Button, 12, 10, {}};
    buttons.controls = {
        control(5500, 5510, 0x24, "NAMESPACE_SETTING_UART::Button_Connect", Visible | PushButton),
        control(5502, 0, 0x42, "NAMESPACE_SETTING_UART::Button_Disonnect"),
        control(5501, 0, 0x42),
        control(5503, 5511, 0x24, "NAMESPACE_SETTING_UART::String_DTR_DSR", Visible | CheckBox),
        control(5504, 0, 0x24, "NAMESPACE_SETTING_UART::String_RTS_CTS"),
        control(5505, 0, 0x24, "NAMESPACE_SETTING_UART::String_XON_XOFF"),
    };
    buttons.controls[1].rule.anchorOrigin = true;
    for (int i : {4, 5}) {
        buttons.controls[std::size_t(i)].rule.styleSource = 3;
        buttons.controls[std::size_t(i)].rule.sizeSource = 3;
    }
    table.groups = {labels, lists, buttons};

    // The sizes and fixed position the page writes before every solve.
    table.resetLayout();
    table.setPosition(5506, 40, 60);
    table.setSize(5506, 90, 24);
    table.setSize(5511, 120, 24, 20);
    table.setSize(5512, 160, 24, 4, 0);
    table.setSize(5500, 90, 28);
    table.setSize(5503, 120, 24);
    return table;
}
