// The one entry through which the shell and other parts talk to a page: command ids (2080
// connect, 5001 wall read, 7014 and 7015 signal reads, 2013..2016 arrow keys ...) and the
// few notifications every page takes.
#pragma once

class PageCommands
{
public:
    virtual ~PageCommands() = default;
    // Returns true when the page handled the command.
    virtual bool command(int /*id*/, int /*param*/) { return false; }
    // The language changed: take the texts anew.
    virtual void retranslate() {}
    // The engineer view went on or off: show or hide the engineer-only controls.
    virtual void setEngineerView(bool /*on*/) {}
    // The wheel over the page, forwarded by the main window.
    virtual void wheel(int /*delta*/) {}
    // The width the page record asks the main window for.
    virtual int pageWidth() const { return 1000; }
};
