// The one entry through which the shell and other parts talk to a page: command ids (2080
// connect, 5001 wall read, 7014 and 7015 signal reads, 2013..2016 arrow keys ...) and the
// few notifications every page takes. The main window only forwards; each page decides what a
// key, the wheel or being shown means for it.
#pragma once

#include <Qt>

class PageCommands
{
public:
    virtual ~PageCommands() = default;
    // Returns true when the page handled the command. The main window's hot keys arrive here too
    // (40001, 40003) while the page that owns them is the current page.
    virtual bool command(int /*id*/, int /*param*/) { return false; }
    // The language changed: take the texts anew.
    virtual void retranslate() {}
    // The engineer view went on or off: show or hide the engineer-only controls.
    virtual void setEngineerView(bool /*on*/) {}
    // The wheel over the main window while the page is current: the vertical angle delta and
    // the modifiers held (the video wall zooms only with exactly Ctrl).
    virtual void wheel(int /*delta*/, Qt::KeyboardModifiers /*modifiers*/) {}
    // An arrow key pressed in the main window without Ctrl or Alt while the page is current:
    // 0 left, 1 up, 2 right, 3 down. True when the page used it.
    virtual bool arrowKey(int /*offset*/) { return false; }
    // The page became the current page; deviceReady when a device has answered and the active
    // transport is connected (a page that reads on show reads then).
    virtual void pageShown(bool /*deviceReady*/) {}
    // The width the page record asks the main window for.
    virtual int pageWidth() const { return 1000; }
};
