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

// Hands `take` each page line of `resource`, "@include <resource>" and
// "@options <list>" lines expanded. Lines are views, valid during the call.
template<typename Take>
void walkLines(const QString &resource, const Take &take)
{
    const QString text = readResource(resource);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).sliced(from, end - from);
        from = end + 1;
        if (line.startsWith(QLatin1String("@include "))) {
            walkLines(line.sliced(9).toString(), take);
        } else if (line.startsWith(QLatin1String("@options "))) {
            const CategoryList *list = findCategoryList(line.sliced(9).toString());
            if (!list)
                qFatal("builder page names an unknown category list: %s", qPrintable(line.toString()));
            for (const QString &option : categoryOptionLines(*list))
                take(QStringView(option));
        } else {
            take(line);
        }
    }
}

// The joined page and where it is cut at its host slots: each piece is
// literal text, then the slot that follows it (-1 after the last piece).
// Composing a page is then a handful of appends, whatever the hosts.
struct Piece
{
    qsizetype from;
    qsizetype size;
    int slot;
};

struct Outline
{
    QString joined;
    QList<Piece> pieces;
    qsizetype literalSize = 0;
};

Outline makeOutline()
{
    // Made straight from the resources, without a list of lines in between:
    // this is the first thing start-up does with the page, in a process
    // whose every new page of memory costs a fault.
    Outline outline;
    QString &joined = outline.joined;
    // Some 80,000 characters: room for all in one go.
    joined.reserve(96 * 1024);
    joined += declaration;
    walkLines(QStringLiteral(":/page/builder.html"), [&joined](QStringView line) {
        joined.append(line).append(lineEnd);
    });
    joined += closingLine;

    // A plain scan: this runs once at start-up, where compiling a pattern
    // would cost more than the search.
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
        outline.pieces.append({from, at - from, slot});
        from = close + 1;
    }
    outline.pieces.append({from, joined.size() - from, -1});
    for (const Piece &piece : std::as_const(outline.pieces))
        outline.literalSize += piece.size;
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
        walkLines(QStringLiteral(":/page/builder.html"), [&result](QStringView line) {
            result.append(line.toString());
        });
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
        page += QStringView(parts.joined).sliced(piece.from, piece.size);
        if (piece.slot >= 0)
            page += hosts.*hostSlots[piece.slot].member;
    }
    return page;
}

} // namespace quendly
