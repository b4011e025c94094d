// The command ids of the OSD page's buttons that other pages may send to it through its
// command(id, param) entry: the signal settings page passes its three OSD buttons on this way.
#pragma once

namespace OsdCommand {
inline constexpr int FirstButton = 1000;
inline constexpr int LastButton = 1137;

inline constexpr int AllOutputsOff = 1100;   // "All Output OSD OFF"
inline constexpr int AllInputsOn = 1101;     // "All Input OSD ON"
inline constexpr int AllOutputsOn = 1102;    // "All Output OSD ON"
inline constexpr int AllOutputsReset = 1103; // "All Output OSD Reset": factory data everywhere
inline constexpr int AllInputsOff = 1104;    // "All Input OSD OFF"
} // namespace OsdCommand
