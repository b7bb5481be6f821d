// Makes stores without the window: the builder page, written into a browser
// that is never shown, filled and pressed as a user does in the window, so
// that the code is the window's to the byte.
#include "affiliateids.h"
#include "builderpage.h"
#include "commandline.h"
#include "composer.h"
#include "hostscripts.h"
#include "storefile.h"
#include "hostrules.h"
#include "storeoptions.h"
#include "webbrowser.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

using namespace quendly;

constexpr int usageError = 2;
constexpr int refusedInput = 1;

void say(const QString &line)
{
    std::fprintf(stderr, "quendly-store: %s\n", qPrintable(line));
}

// The builder page names nothing outside it; should it ever, nothing goes.
class NothingFromOutside final : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("about") && scheme != QLatin1String("data") && scheme != QLatin1String("qrc"))
            info.block(true);
    }
};

// The builder page, written once and used for every store.
class StoreMaker
{
public:
    StoreMaker()
    {
        m_browser.builderPage()->setKeptIds(AffiliateIds().kept());
        m_browser.builderPage()->setAlertHandler([this](const QString &message) { m_alerts.append(message); });
    }

    bool open()
    {
        QEventLoop loop;
        bool ok = false;
        // Ready with the host's parts, the store options among them.
        QObject::connect(&m_browser, &WebBrowser::documentReady, &loop, [&] {
            ok = true;
            loop.quit();
        });
        QObject::connect(&m_browser, &WebBrowser::writeFailed, &loop, [&](const QString &why) {
            say(QStringLiteral("the builder page could not be written: %1").arg(why));
            loop.quit();
        });
        m_browser.writeDocument(composeBuilderPage(PageHosts::configured()), WebBrowser::ScrollBars::Hidden);
        loop.exec();
        return ok;
    }

    struct Made
    {
        QString code;
        // The page's words, where it refused the input.
        QString refused;
        // A value none of the page's lists holds.
        QString error;
        // The page could not be asked at all.
        QString failure;
    };
    using Done = std::function<void(const QList<Made> &made)>;

    // Has the page make the stores in one call, and gives `done` their
    // code, or why not. Calls may overlap: the page makes one batch while
    // the program writes the last one's files; answers come in order.
    void make(const QJsonArray &stores, const StoreOptions &options, Done done)
    {
        runHostScript(m_browser.builderPage(), "store-make", {stores, options.toJson()},
                      [this, count = stores.size(), done = std::move(done)](const HostScriptResult &answer) {
                          QList<Made> made;
                          if (!answer.ok) {
                              for (qsizetype i = 0; i < count; ++i)
                                  made.append({{}, {}, {}, answer.error});
                              return done(made);
                          }
                          // The page alerts once for each store it refuses, as it
                          // makes it: the n-th refused store, counted over every
                          // batch, has the n-th alert, which has come by the
                          // time its batch answers.
                          for (const QJsonValue &value : answer.value.toArray()) {
                              const QJsonObject one = value.toObject();
                              if (one.contains(QLatin1String("error")))
                                  made.append({{}, {}, one.value(QLatin1String("error")).toString(), {}});
                              else if (one.contains(QLatin1String("code")))
                                  made.append({one.value(QLatin1String("code")).toString(), {}, {}, {}});
                              else
                                  made.append({{}, m_alerts.value(m_refused++, QStringLiteral("the page refused the store")),
                                               {}, {}});
                          }
                          done(made);
                      });
    }

private:
    WebBrowser m_browser;
    QStringList m_alerts;
    qsizetype m_refused = 0;
};

// File names of a batch, one for each keyword, none used twice.
QString freeName(const QString &keyword, QSet<QString> &taken)
{
    const QString name = storeFileName(keyword);
    const QString stem = name.chopped(5);
    QString candidate = name;
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1-%2.html").arg(stem).arg(n);
    taken.insert(candidate.toLower());
    return candidate;
}

// Standard error is the tool's own lines and the page's words: what Qt and
// the engine say of their set-up without a display is left out, our own
// warnings and anything critical are not.
void ownWordsOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg
        && !QByteArray(context.category ? context.category : "").startsWith("quendly"))
        return;
    std::fprintf(stderr, "quendly-store: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    // No window and no display: the browser draws nowhere.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool root = ::geteuid() == 0;
    if (root && qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") != QLatin1String("1"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qInstallMessageHandler(ownWordsOnly);
    // Nothing is drawn, so the engine needs no graphics; its own log is for
    // those who look into the engine.
    appendEngineSwitches("--disable-gpu --log-level=3");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QList<QCommandLineOption> values = {
        {QStringLiteral("type"), QStringLiteral("Store type: ebay, amazon, ebayamazon or amazonebay."),
         QStringLiteral("type")},
        {QStringLiteral("keyword"), QStringLiteral("The store's primary keyword."), QStringLiteral("text")},
        {QStringLiteral("ebay-country"), QStringLiteral("eBay country: US, UK, CA, AU, FR or DE."),
         QStringLiteral("code")},
        {QStringLiteral("campaign-id"), QStringLiteral("eBay Partner Network campaign ID."), QStringLiteral("id")},
        {QStringLiteral("ebay-category"), QStringLiteral("eBay category: a value of the country's list, as 281."),
         QStringLiteral("value")},
        {QStringLiteral("amazon-country"), QStringLiteral("Amazon marketplace: US, GB, CA, DE or FR."),
         QStringLiteral("code")},
        {QStringLiteral("associate-id"), QStringLiteral("Amazon Associates ID."), QStringLiteral("id")},
        {QStringLiteral("amazon-category"),
         QStringLiteral("Amazon category: a value of the marketplace's list, as Jewelry."), QStringLiteral("value")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write the store to this file."),
         QStringLiteral("file")},
        {QStringLiteral("keywords"), QStringLiteral("Make one store for each non-empty line of this file."),
         QStringLiteral("file")},
        {QStringLiteral("out-dir"), QStringLiteral("With --keywords: the folder the stores are written to."),
         QStringLiteral("folder")},
    };
    const QCommandLineOption plainLinks(QStringLiteral("plain-links"),
                                        QStringLiteral("Add plain links to the search results under each widget."));
    const QCommandLineOption disclosure(QStringLiteral("disclosure"),
                                        QStringLiteral("Add the affiliate programmes' disclosure above the widgets."));
    parser.addOptions(values);
    parser.addOption(plainLinks);
    parser.addOption(disclosure);
    readCommandLine(parser,
                    QStringLiteral("Makes the HTML code of an online store, as Quendly's window does, without a "
                                   "window. An option left out takes what a new store in the window has: your kept "
                                   "IDs and countries, else the examples; a category left out is none, which the "
                                   "store refuses."));

    // The window's settings, where its kept IDs are.
    QApplication::setApplicationName(QStringLiteral("Quendly"));
    QApplication::setOrganizationName(QStringLiteral("Orlamby"));

    const bool batch = parser.isSet(QStringLiteral("keywords"));
    const auto usage = [](const QString &why) {
        say(why + QStringLiteral(" (see --help)"));
        return usageError;
    };
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("it takes no arguments but options"));
    if (batch && (parser.isSet(QStringLiteral("keyword")) || parser.isSet(QStringLiteral("output"))))
        return usage(QStringLiteral("--keywords goes with --out-dir, not with --keyword or --output"));
    if (batch != parser.isSet(QStringLiteral("out-dir")))
        return usage(QStringLiteral("--keywords and --out-dir go together"));
    if (!batch && !parser.isSet(QStringLiteral("keyword")))
        return usage(QStringLiteral("give --keyword, or --keywords and --out-dir"));
    static const QHash<QString, QStringList> allowed = {
        {QStringLiteral("type"), {QStringLiteral("ebay"), QStringLiteral("amazon"), QStringLiteral("ebayamazon"),
                                  QStringLiteral("amazonebay")}},
        {QStringLiteral("ebay-country"), {QStringLiteral("US"), QStringLiteral("UK"), QStringLiteral("CA"),
                                          QStringLiteral("AU"), QStringLiteral("FR"), QStringLiteral("DE")}},
        {QStringLiteral("amazon-country"), {QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("CA"),
                                            QStringLiteral("DE"), QStringLiteral("FR")}},
    };
    for (auto it = allowed.begin(); it != allowed.end(); ++it) {
        if (parser.isSet(it.key()) && !it.value().contains(parser.value(it.key())))
            return usage(QStringLiteral("--%1 is one of %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
    }

    // The page's field names for the options.
    static const QList<QPair<const char *, const char *>> fields = {
        {"type", "type"},
        {"ebay-country", "country"},
        {"campaign-id", "campaignId"},
        {"ebay-category", "ebayCategory"},
        {"amazon-country", "amazonCountry"},
        {"associate-id", "associateId"},
        {"amazon-category", "amazonCategory"},
    };
    QJsonObject given;
    for (const auto &[option, name] : fields) {
        if (parser.isSet(QLatin1String(option)))
            given.insert(QLatin1String(name), parser.value(QLatin1String(option)));
    }
    const StoreOptions options{parser.isSet(plainLinks), parser.isSet(disclosure)};

    QStringList keywords;
    QList<int> lineNumbers;
    QDir outDir;
    if (batch) {
        QFile list(parser.value(QStringLiteral("keywords")));
        if (!list.open(QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read %1: %2").arg(list.fileName(), list.errorString()));
        const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty())
                continue;
            keywords.append(line);
            lineNumbers.append(int(i + 1));
        }
        outDir.setPath(parser.value(QStringLiteral("out-dir")));
        if (!outDir.exists() && !QDir().mkpath(outDir.path()))
            return usage(QStringLiteral("cannot make the folder %1").arg(outDir.path()));
    } else {
        keywords.append(parser.value(QStringLiteral("keyword")));
        lineNumbers.append(0);
    }

    if (root)
        say(QStringLiteral("running as root, so the browser engine's sandbox is off (the engine cannot keep it as "
                           "root); only the builder page is loaded, and nothing from outside"));
    NothingFromOutside nothingFromOutside;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&nothingFromOutside);
    StoreMaker maker;
    if (!maker.open())
        return refusedInput;

    int status = 0;
    std::optional<int> stop;
    QSet<QString> taken;
    // One store's outcome: its file written, or said why not.
    const auto handle = [&](qsizetype i, const StoreMaker::Made &made) {
        if (!made.error.isEmpty()) {
            stop = usage(made.error);
            return;
        }
        if (!made.failure.isEmpty()) {
            say(QStringLiteral("the builder page failed: %1").arg(made.failure));
            stop = refusedInput;
            return;
        }
        const QString where = batch ? QStringLiteral("line %1: ").arg(lineNumbers[i]) : QString();
        if (made.code.isEmpty()) {
            say(where + made.refused);
            status = refusedInput;
            return;
        }
        const QByteArray bytes = made.code.toUtf8();
        const QString path = batch ? outDir.filePath(freeName(keywords[i], taken)) : parser.value(QStringLiteral("output"));
        if (path.isEmpty()) {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
                say(QStringLiteral("the store could not be written to standard output"));
                stop = refusedInput;
            }
            return;
        }
        QString why;
        if (!writeWhole(path, bytes, &why)) {
            say(where + QStringLiteral("not written: %1").arg(why));
            status = refusedInput;
        }
    };
    // Stores go to the page in batches, one call each, short enough that an
    // answer is no burden; two are under way at a time.
    constexpr qsizetype batchSize = 100;
    constexpr qsizetype underWay = 2;
    const qsizetype batches = (keywords.size() + batchSize - 1) / batchSize;
    QEventLoop loop;
    qsizetype sent = 0, answered = 0;
    std::function<void(qsizetype)> send = [&](qsizetype b) {
        ++sent;
        const qsizetype first = b * batchSize;
        QJsonArray stores;
        for (qsizetype i = first; i < std::min(keywords.size(), first + batchSize); ++i) {
            QJsonObject store = given;
            store.insert(QStringLiteral("keyword"), keywords[i]);
            stores.append(store);
        }
        maker.make(stores, options, [&, b, first](const QList<StoreMaker::Made> &made) {
            ++answered;
            if (!stop && b + underWay < batches)
                send(b + underWay);
            for (qsizetype n = 0; n < made.size() && !stop; ++n)
                handle(first + n, made[n]);
            // Every answer is waited for, also after a stop, so that none
            // comes to a program on its way out.
            if (answered == sent && (stop || sent == batches))
                loop.quit();
        });
    };
    for (qsizetype b = 0; b < std::min(batches, underWay); ++b)
        send(b);
    if (batches > 0)
        loop.exec();
    if (stop)
        return *stop;
    return status;
}
