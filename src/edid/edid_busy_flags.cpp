// The EDID transfer's failure and busy messages.
#include "edid/edid_busy_flags.h"

#include "base/text_tables.h"
#include "edid/edid_buffer.h"

namespace EdidTransferReport {

// Words the messages for failed and refused transfers; ports come in 0-based, so port 2 is shown
// as 3.
QString errorText(EdidTransferKind kind, int port)
{
    const bool read = kind == EdidTransferKind::Read;
    return QStringLiteral("%1 %2 %3")
        .arg(uiText(read ? "String_Output" : "String_Input"))
        .arg(port + 1)
        .arg(uiText(read ? "Info_ReadEDID_Failed" : "Info_WriteEDID_Failed"));
}

UserMessage reportTransferError(EdidBusyFlags &flags, EdidTransferKind kind, int port)
{
    // Cleared here because the failed transfer is over; otherwise busyRefusal() would go on
    // turning new ones away.
    flags.clear();
    return {Severity::Information, Edid::caption(), errorText(kind, port)};
}

UserMessage busyRefusal(const EdidBusyFlags &flags)
{
    if (!flags.any())
        return {};
    return {Severity::Information, Edid::caption(), uiText("Info_WaitPatiently")};
}

} // namespace EdidTransferReport
