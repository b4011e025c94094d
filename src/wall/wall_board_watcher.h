// Passes the board-state changes of the answer dispatch on to the signal settings page and lets
// the video wall follow every output's type and format, so its screens stay in step.
#pragma once

#include "device/dispatch_targets.h"

class BoardStates;
class WallModel;

class WallBoardWatcher final : public SignalTarget
{
public:
    WallBoardWatcher(const BoardStates &boards, WallModel &wall) : m_boards(boards), m_wall(wall) {}

    // The page that shows the boards; may stay null.
    void setPage(SignalTarget *page) { m_page = page; }

    void boardChanged(PortSide side, int port, BoardChange change) override;
    void boardsReset(PortSide side) override;
    void adjustEngineerControls() override;

private:
    const BoardStates &m_boards;
    WallModel &m_wall;
    SignalTarget *m_page = nullptr;
};
