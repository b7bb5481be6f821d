#include "composer.h"

#include "categories.h"
#include "quendly_config.h"

#include <QFile>

namespace quendly {
namespace {

const QLatin1String declaration(R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">)");
const QLatin1String closingLine("</html>");
const QLatin1String lineEnd(" \r\n");

// A host slot in the page text is written "@{Name}".
struct HostSlot
{
    QLatin1String name;
    QString PageHosts::*member;
};

const HostSlot hostSlots[] = {
    {QLatin1String("PreviewHost"), &PageHosts::previewHost},
    {QLatin1String("EbayContentHost"), &PageHosts::ebayContentHost},
    {QLatin1String("AmazonCaContentHost"), &PageHosts::amazonCaContentHost},
    {QLatin1String("AmazonWidgetHostUS"), &PageHosts::amazonWidgetHostUS},
    {QLatin1String("AmazonWidgetHostGB"), &PageHosts::amazonWidgetHostGB},
    {QLatin1String("AmazonWidgetHostDE"), &PageHosts::amazonWidgetHostDE},
    {QLatin1String("AmazonWidgetHostFR"), &PageHosts::amazonWidgetHostFR},
};

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("builder page resource %s is missing", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// Expands "@include <resource>" and "@options <list>" lines into page lines.
void appendLines(QStringList &lines, const QString &resource)
{
    QStringList text = readResource(resource).split(QLatin1Char('\n'));
    if (!text.isEmpty() && text.last().isEmpty())
        text.removeLast();
    for (const QString &line : std::as_const(text)) {
        if (line.startsWith(QLatin1String("@include "))) {
            appendLines(lines, line.mid(9));
        } else if (line.startsWith(QLatin1String("@options "))) {
            const CategoryList *list = findCategoryList(line.mid(9));
            if (!list)
                qFatal("builder page names an unknown category list: %s", qPrintable(line));
            lines += categoryOptionLines(*list);
        } else {
            lines.append(line);
        }
    }
}

// The joined page cut at its host slots: literal text, then the slot that
// follows it (-1 after the last piece). Composing a page is then a handful of
// appends, whatever the hosts.
struct Piece
{
    QString text;
    int slot;
};

struct Outline
{
    QList<Piece> pieces;
    qsizetype literalSize = 0;
};

Outline makeOutline()
{
    const QStringList &lines = storedPageLines();
    qsizetype length = declaration.size() + closingLine.size();
    for (const QString &line : lines)
        length += line.size() + lineEnd.size();
    QString joined;
    joined.reserve(length);
    joined += declaration;
    for (const QString &line : lines)
        joined.append(line).append(lineEnd);
    joined += closingLine;

    // A plain scan: this runs once at start-up, where compiling a pattern
    // would cost more than the search.
    Outline outline;
    const QLatin1String open("@{");
    qsizetype from = 0;
    for (qsizetype at = joined.indexOf(open); at >= 0; at = joined.indexOf(open, from)) {
        const qsizetype close = joined.indexOf(QLatin1Char('}'), at);
        const QStringView name = close < 0 ? QStringView() : QStringView(joined).sliced(at + 2, close - at - 2);
        int slot = -1;
        for (int i = 0; i < int(std::size(hostSlots)); ++i) {
            if (name == hostSlots[i].name)
                slot = i;
        }
        if (slot < 0)
            qFatal("builder page names an unknown host: %s", qPrintable(joined.mid(at, 40)));
        outline.pieces.append({joined.mid(from, at - from), slot});
        from = close + 1;
    }
    outline.pieces.append({joined.mid(from), -1});
    for (const Piece &piece : std::as_const(outline.pieces))
        outline.literalSize += piece.text.size();
    return outline;
}

const Outline &outline()
{
    static const Outline parsed = makeOutline();
    return parsed;
}

} // namespace

PageHosts PageHosts::configured()
{
    return {
        QString::fromUtf8(config::PreviewHost),
        QString::fromUtf8(config::EbayContentHost),
        QString::fromUtf8(config::AmazonCaContentHost),
        QString::fromUtf8(config::AmazonWidgetHostUS),
        QString::fromUtf8(config::AmazonWidgetHostGB),
        QString::fromUtf8(config::AmazonWidgetHostDE),
        QString::fromUtf8(config::AmazonWidgetHostFR),
    };
}

const QStringList &storedPageLines()
{
    static const QStringList lines = [] {
        QStringList result;
        appendLines(result, QStringLiteral(":/page/builder.html"));
        return result;
    }();
    return lines;
}

QString composeBuilderPage(const PageHosts &hosts)
{
    const Outline &parts = outline();
    qsizetype size = parts.literalSize;
    for (const Piece &piece : parts.pieces) {
        if (piece.slot >= 0)
            size += (hosts.*hostSlots[piece.slot].member).size();
    }
    QString page;
    page.reserve(size);
    for (const Piece &piece : parts.pieces) {
        page += piece.text;
        if (piece.slot >= 0)
            page += hosts.*hostSlots[piece.slot].member;
    }
    return page;
}

} // namespace quendly
