// The two text lines of the matrix's front-panel display (LCM): "Read", "Set" in the default and
// the custom form, and the device's read answer, which the dispatch hands over.
#pragma once

#include "device/dispatch_targets.h"

#include <QObject>
#include <QString>

class RequestSender;

struct LcmContent
{
    QString firstLine;
    QString secondLine;
    bool isDefault = false;

    bool operator==(const LcmContent &) const = default;
};

class LcmDisplay : public QObject, public AdvancedSwitchTarget
{
    Q_OBJECT
public:
    static constexpr int LineLength = 20;

    explicit LcmDisplay(RequestSender &sender, QObject *parent = nullptr);

    // Each returns false when the link could not be brought up (nothing was queued).
    bool read();
    // The device's own text: the default form, then a read to show it.
    bool setDefault();
    // The user's two lines, sent as padLine gives them.
    bool setCustom(const QString &firstLine, const QString &secondLine);

    // A line as it goes to the display: cut to 20 characters, characters the display's one-byte
    // form cannot carry replaced by '?', padded with blanks to exactly 20.
    static QString padLine(const QString &line);

    // The read answer of 0x44 (its second byte has bit 7 set).
    void switchLoopNames(QByteArrayView payload) override;
    static LcmContent decodeAnswer(QByteArrayView payload);

signals:
    void contentRead(const LcmContent &content);

private:
    RequestSender &m_sender;
};
