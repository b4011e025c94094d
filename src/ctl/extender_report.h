// The extender state as qelvo-ctl prints it: the fields of the device page grouped by unit, as
// JSON (texts as the page shows them, null while empty) and as aligned text.
#pragma once

#include <QJsonObject>
#include <QString>

class ExtenderState;

namespace ExtenderReport {

enum Parts : unsigned { TxPart = 1, RxPart = 2, AllParts = TxPart | RxPart };

// {"tx": {...}, "rx": {...}, "link": {...}, "input": {...}, "settings": {...}}: rx for RxPart,
// the rest for TxPart (they come with the TX system information).
QJsonObject json(const ExtenderState &state, unsigned parts);
QString text(const ExtenderState &state, unsigned parts);
// The fields whose text differs between two reports, as "group.field": value.
QJsonObject changes(const QJsonObject &before, const QJsonObject &after);

} // namespace ExtenderReport
