// Speed of the INI reader on the language file's own tables, set beside the one pass it cannot
// avoid (decoding the bytes as UTF-8): the ratio of the two shows what the key matching costs, on
// a normal file, on one with many unknown keys and on one long line.
#include "base/builtin_texts.h"
#include "base/ini_file.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <deque>

namespace {

// A section bound to buffers, one text key for each built-in text, as a language file has them.
struct LanguageSection
{
    IniSection section;
    std::deque<TextBuffer> buffers;

    LanguageSection()
    {
        section.header = QStringLiteral("[Matrix-Ctrl]");
        for (const BuiltInText &text : matrixCtrlTexts()) {
            TextBuffer &buffer = buffers.emplace_back();
            setBufferText(buffer, QStringView(text.text));
            section.textKeys.push_back({&buffer, QString::fromLatin1(text.key)});
        }
    }
};

enum Shape { TableFile, UnknownKeys, LongLine };

QByteArray content(Shape shape)
{
    QByteArray content("\xEF\xBB\xBF[Matrix-Ctrl]\r\n");
    switch (shape) {
    case TableFile:
        // Every key the tables know, a few times over, in the order a saved file has them.
        for (int copy = 0; copy < 40; ++copy) {
            LanguageSection language;
            const IniSection *const sections[] = {&language.section};
            content += iniFileContent(sections).mid(3);
        }
        break;
    case UnknownKeys:
        for (int i = 0; i < 100000; ++i)
            content +=
                "String_Key" + QByteArray::number(i) + "=Text " + QByteArray::number(i) + "\r\n";
        break;
    case LongLine:
        content += QByteArray(8 * 1024 * 1024, 'x');
        break;
    }
    return content;
}

void readIni(benchmark::State &state)
{
    const QByteArray data = content(Shape(state.range(0)));
    LanguageSection language;
    IniSection *const sections[] = {&language.section};
    for (auto _ : state)
        benchmark::DoNotOptimize(readIniData(data, sections));
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The reference: the decode every reader of a UTF-8 file does.
void decodeOnly(benchmark::State &state)
{
    const QByteArray data = content(Shape(state.range(0)));
    for (auto _ : state) {
        const QString text = QString::fromUtf8(data);
        benchmark::DoNotOptimize(text.count(u'\n'));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(readIni)
    ->ArgName("shape")
    ->DenseRange(TableFile, LongLine)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(decodeOnly)
    ->ArgName("shape")
    ->DenseRange(TableFile, LongLine)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
