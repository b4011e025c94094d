// The web panel as the HTTP server hands it out: its page, style sheet and script, compiled into
// the program as Qt resources, and its words in English or Chinese (GET /api/v1/texts?lang=).
// None of them holds data of the matrix, so they are served without the access token: a browser
// that opens the page cannot send a Bearer header, and the page asks for the token (in its own
// words, hence those too) once a data endpoint refuses it.
#pragma once

#include "server/http_api_server.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class TextTables;

class PanelFiles
{
public:
    // chineseFile: the shipped Language-中文.ini, which gives the program's Chinese words.
    explicit PanelFiles(QString chineseFile);
    // That file where the running program reads its language files.
    static QString shippedChineseFile();
    ~PanelFiles();

    // The page a GET of url answers (the HTTP server's page source), none for another path.
    std::optional<HttpApiServer::Page> page(const QUrl &url);

private:
    HttpApiServer::Page texts(const QString &language);

    QString m_chineseFile;
    std::unique_ptr<TextTables> m_english;
    std::unique_ptr<TextTables> m_chinese; // read at the first Chinese request
    bool m_chineseRead = false;
};
