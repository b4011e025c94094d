// The presets of the HTTP API: list, save (the routes the device reported), recall through the
// control service (so that locks and the wall rule hold), rename and delete, on the presets file
// the desk and qelvo-ctl share. A preset's name is the one percent-encoded path segment after
// /api/v1/presets/ and is compared exactly.
#pragma once

#include "routing/preset_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class ControlService;
class RoutingModel;

class PresetApi
{
public:
    struct Answer
    {
        int status = 200;
        QJsonObject body;
        QByteArray allow{}; // the methods the path takes, for a 405
    };
    using Later = std::function<void(Answer answer)>;

    PresetApi(ControlService &service, RoutingModel &routing, QString presetsFile);

    // /api/v1/presets and every path below it (encoded or decoded alike).
    static bool isPresetPath(QStringView path);

    // Answers at once, or returns nothing and calls later once (a recall, when the device has
    // reported its routes). encodedPath is the path as sent, with its percent-encoding.
    std::optional<Answer> handle(const QByteArray &method, QStringView encodedPath,
                                 const QByteArray &body, const QString &clientId, Later later);

    // The JSON of a preset: name, outputs, inputs, routes {output, input} counted from 1.
    static QJsonObject presetJson(const Preset &preset);

private:
    Answer list();
    Answer save(const QByteArray &body);
    Answer rename(const QString &name, const QByteArray &body);
    Answer remove(const QString &name);
    std::optional<Answer> recall(const QString &name, const QByteArray &body,
                                 const QString &clientId, Later later);
    // The store as on disk; problem set when the file was damaged (and set aside).
    PresetStore loaded(QString *problem) const;

    ControlService &m_service;
    RoutingModel &m_routing;
    QString m_file;
};
