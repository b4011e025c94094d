// Board-state changes fanned out to the signal page and the video wall.
#include "wall/wall_board_watcher.h"

#include "device/board_states.h"
#include "wall/wall_model.h"

// Hands an output's new type or format to the wall before the page hears of it, so the page finds
// the screens already updated. The value is read from the board states, which must hold it by
// then; the range check guards that read.
void WallBoardWatcher::boardChanged(PortSide side, int port, BoardChange change)
{
    if (side == PortSide::Output && port >= 0 && port < m_boards.outputCount()) {
        const OutputBoardState &board = m_boards.output(port);
        if (change == BoardChange::Type)
            m_wall.noteOutputType(port, board.type);
        else if (change == BoardChange::Format)
            m_wall.noteOutputFormat(port, board.outputFormat);
    }
    if (m_page)
        m_page->boardChanged(side, port, change);
}

void WallBoardWatcher::boardsReset(PortSide side)
{
    if (m_page)
        m_page->boardsReset(side);
}

void WallBoardWatcher::adjustEngineerControls()
{
    if (m_page)
        m_page->adjustEngineerControls();
}
