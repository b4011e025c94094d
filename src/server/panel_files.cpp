// The panel's files from the resources and its words from the text tables.
#include "server/panel_files.h"

#include "base/language_files.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "server/api_requests.h"
#include "server/panel_texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

} // namespace

PanelFiles::PanelFiles(QString chineseFile)
    : m_chineseFile(std::move(chineseFile)), m_english(std::make_unique<TextTables>())
{
}

QString PanelFiles::shippedChineseFile()
{
    // Beside the program, else in the data folder, else in an installed program's shared folder.
    return AppPaths::forRunningProgram().programFileForReading(
        LanguageFiles::fileName(QStringLiteral("中文")));
}

PanelFiles::~PanelFiles() = default;

std::optional<HttpApiServer::Page> PanelFiles::page(const QUrl &url)
{
    const QString path = url.path();
    if (path == QLatin1String(ApiRequests::TextsPath))
        return texts(QUrlQuery(url).queryItemValue(QStringLiteral("lang")));
    for (const StaticFile &file : StaticFiles) {
        if (path != QLatin1String(file.path))
            continue;
        QFile resource(QString::fromLatin1(file.resource));
        // The files are compiled in: only a broken build lacks one, and then the path is 404.
        if (!resource.open(QIODevice::ReadOnly))
            return std::nullopt;
        return HttpApiServer::Page{file.contentType, resource.readAll()};
    }
    return std::nullopt;
}

HttpApiServer::Page PanelFiles::texts(const QString &language)
{
    const bool chinese = language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
    if (chinese && !m_chineseRead) {
        m_chineseRead = true;
        auto tables = std::make_unique<TextTables>();
        // Without the file the program's words stay English and the panel's own are Chinese.
        if (tables->loadFile(m_chineseFile) == IniReadResult::Read)
            m_chinese = std::move(tables);
    }
    const QString code = chinese ? QStringLiteral("zh") : QStringLiteral("en");
    const QJsonObject document{
        {QStringLiteral("language"), code},
        {QStringLiteral("texts"), panelTexts(code, *m_english, m_chinese.get())}};
    return HttpApiServer::Page{"application/json; charset=utf-8",
                               QJsonDocument(document).toJson(QJsonDocument::Compact)};
}
