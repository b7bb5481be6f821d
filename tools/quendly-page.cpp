// Prints the builder page exactly as the program writes it into its browser,
// for looking at it with other tools: in the bytes of the character set the
// page declares (windows-1252), so that a browser opening the file reads it
// as the program's browser does.
#include "commandline.h"
#include "composer.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Windows-1252: Latin-1 but for 0x80 to 0x9F, which hold these characters.
QByteArray toWindows1252(const QString &text)
{
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        const char16_t *found = std::find(std::begin(high), std::end(high), c);
        if (c != 0 && found != std::end(high)) {
            bytes += char(0x80 + (found - std::begin(high)));
            continue;
        }
        // Anything else as a character reference, which the parser reads
        // back as that character whatever the encoding.
        const char32_t code = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                                  ? QChar::surrogateToUcs4(c, text[++i].unicode())
                                  : c;
        bytes += "&#" + QByteArray::number(uint(code)) + ';';
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    quendly::readCommandLine(parser, QStringLiteral("Prints the builder page exactly as Quendly writes it into its "
                                                    "browser, in the character set it declares (windows-1252)."));
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const QByteArray page = toWindows1252(quendly::composeBuilderPage(quendly::PageHosts::configured()));
    return out.write(page) == page.size() && out.flush() ? 0 : 1;
}
