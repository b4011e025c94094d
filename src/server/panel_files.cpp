// The panel's files from the resources and its words from the text tables.
#include "server/panel_files.h"

#include "base/language_files.h"
#include "base/text_tables.h"
#include "server/api_documents.h"
#include "server/panel_texts.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QUrlQuery>

namespace {

struct StaticFile
{
    const char *path;     // as the browser asks for it
    const char *resource; // in the resources
    const char *contentType;
};

const StaticFile StaticFiles[] = {
    {"/", ":/panel/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/panel/index.html", "text/html; charset=utf-8"},
    {"/panel.css", ":/panel/panel.css", "text/css; charset=utf-8"},
    {"/panel.js", ":/panel/panel.js", "text/javascript; charset=utf-8"},
};

// The page may load and connect to nothing but this server, and no other site may frame it.
constexpr char ContentSecurityPolicy[] =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'none'";

HttpApiServer::Reply plainError(int status, const QString &text)
{
    return {status, ApiDocuments::error(text)};
}

} // namespace

PanelFiles::PanelFiles(QString languageFolder)
    : m_languageFolder(std::move(languageFolder)), m_english(std::make_unique<TextTables>())
{
}

PanelFiles::~PanelFiles() = default;

std::optional<HttpApiServer::Reply> PanelFiles::reply(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    if (path == QLatin1String(TextsPath)) {
        if (!isGet)
            return plainError(405, QStringLiteral("%1 takes GET").arg(path));
        return texts(QUrlQuery(request.url()).queryItemValue(QStringLiteral("lang")));
    }
    for (const StaticFile &file : StaticFiles) {
        if (path != QLatin1String(file.path))
            continue;
        if (!isGet)
            return plainError(405, QStringLiteral("%1 takes GET").arg(path));
        QFile resource(QString::fromLatin1(file.resource));
        if (!resource.open(QIODevice::ReadOnly))
            return plainError(500, QStringLiteral("the panel's file %1 is missing from the "
                                                  "program")
                                       .arg(path));
        HttpApiServer::Reply reply;
        reply.rawBody = resource.readAll();
        reply.contentType = file.contentType;
        reply.headers.append(
            qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
        reply.headers.append(
            qMakePair(QByteArray("Content-Security-Policy"), QByteArray(ContentSecurityPolicy)));
        return reply;
    }
    return std::nullopt;
}

HttpApiServer::Reply PanelFiles::texts(const QString &language)
{
    const bool chinese = language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
    if (chinese && !m_chineseRead) {
        m_chineseRead = true;
        auto tables = std::make_unique<TextTables>();
        const QString path =
            QDir(m_languageFolder).filePath(LanguageFiles::fileName(QStringLiteral("中文")));
        // Without the file the program's words stay English and the panel's own are Chinese.
        if (tables->loadFile(path) == IniReadResult::Read)
            m_chinese = std::move(tables);
    }
    const QJsonObject words = panelTexts(chinese ? QStringLiteral("zh") : QStringLiteral("en"),
                                         *m_english, m_chinese.get());
    return {200, QJsonObject{{QStringLiteral("language"),
                              chinese ? QStringLiteral("zh") : QStringLiteral("en")},
                             {QStringLiteral("texts"), words}}};
}
