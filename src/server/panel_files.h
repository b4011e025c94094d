// The web panel as the HTTP server hands it out: its page, style sheet and script, compiled into
// the program as Qt resources, and its words in English or Chinese (GET /api/v1/texts?lang=).
// None of them holds data of the matrix, so they are served without the access token: a browser
// that opens the page cannot send a Bearer header, and the page asks for the token once the data
// endpoints refuse it.
#pragma once

#include "server/http_api_server.h"

#include <QString>
#include <memory>
#include <optional>

class QHttpServerRequest;
class TextTables;

class PanelFiles
{
public:
    // languageFolder holds the shipped Language-中文.ini that gives the program's Chinese words.
    explicit PanelFiles(QString languageFolder);
    ~PanelFiles();

    // The answer when the request names one of the panel's paths, else none (the API's turn).
    std::optional<HttpApiServer::Reply> reply(const QHttpServerRequest &request);

    static constexpr char TextsPath[] = "/api/v1/texts";

private:
    HttpApiServer::Reply texts(const QString &language);

    QString m_languageFolder;
    std::unique_ptr<TextTables> m_english;
    std::unique_ptr<TextTables> m_chinese; // read at the first Chinese request
    bool m_chineseRead = false;
};
