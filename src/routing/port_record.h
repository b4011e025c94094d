// The per-port record shared by both routing views, and the page's selection and view states.
#pragma once

#include <QString>

// Outputs come first in the port array (0..M-1), then inputs (M..M+N-1).
struct PortRecord
{
    bool isInput = false;
    bool signalPresent = false;
    int currentInput = -1; // outputs only: the input that feeds it, -1 until a route report
    int number = 0;        // zero-based within its kind
    int inputType = 12;
    int outputType = 9;
    QString name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool sourceSelected = false;
    bool targetChosen = false;
    bool partnerLit = false;
    bool hovered = false;
    bool hoverPartner = false;
    bool filteredOut = false; // the port button view's filter hides it

    int typeCode() const { return isInput ? inputType : outputType; }
};

enum class SelectionState { None = 0, OutputFirst = 1, InputFirst = 2 };

enum class ViewMode { Grid = 0, Icons = 1 };
