// Stores from the command line: the window's code to the byte for the same
// inputs, a new store's values for what is left out, a batch that writes
// every good line and names the bad ones, and the page's own words for input
// it refuses.
#include "builderpage.h"
#include "pagefixture.h"
#include "storecode.h"
#include "webbrowser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quendly;

// Runs the command-line store tool as a child process and holds its output against what the
// builder page generates in this process for the same Store. All runs go through runTool, which
// takes the arguments and a settings folder and gives back status, output and error lines. The
// expected statuses are 0 for a store made, 1 for input the page refuses and 2 for wrong usage.
// Store is declared a metatype so that a test row can carry it.
Q_DECLARE_METATYPE(Store)

namespace {

// The result of one run. The status stays -1 unless the tool exited by itself, so a crash cannot
// pass for an exit code. The output is kept as bytes because the tests compare it to the byte.
struct Run
{
    int status = -1;
    QByteArray out;
    QStringList errors;
};

// The tool as a user runs it, with a settings folder of the test's own.
Run runTool(const QStringList &arguments, const QString &configHome)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QSettings looks for its files under this folder on Linux, so the settings of whoever runs
    // the tests neither change a result nor get changed.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUENDLY_STORE_BINARY), arguments);
    // Four minutes leave room for the batch test, which makes 500 stores in one run. A time-out
    // ends the whole test program: QVERIFY returns without a value, which a function that gives
    // back a Run cannot do.
    if (!tool.waitForFinished(240000))
        qFatal("quendly-store did not finish");
    Run run{tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput(), {}};
    // As root the tool says once what that means for the sandbox.
    for (const QString &line : QString::fromUtf8(tool.readAllStandardError()).split(QLatin1Char('\n'))) {
        // With that notice and the empty piece after the last newline left out, the tests can
        // compare the error list whole, as root or not.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("quendly-store: running as root")))
            run.errors.append(line);
    }
    return run;
}

// Gives each value explicitly, for both programmes even when the type uses one, so no kept setting
// can slip in. The name of the list a category comes from is not passed; the tool has to find it
// by country or marketplace.
QStringList argumentsOf(const Store &store)
{
    return {QStringLiteral("--type"),         store.type,          QStringLiteral("--keyword"),
            store.keyword,                    QStringLiteral("--ebay-country"), store.country,
            QStringLiteral("--campaign-id"),  store.campId,        QStringLiteral("--ebay-category"),
            store.ebayCategory,               QStringLiteral("--amazon-country"), store.market,
            QStringLiteral("--associate-id"), store.associateId,   QStringLiteral("--amazon-category"),
            store.amazonCategory};
}

// A file that cannot be opened gives a text with its path instead of empty bytes, so the failed
// comparison says what was missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file " + path.toUtf8() + ")");
}

} // namespace

class TestStoreCli : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application, so the engine is prepared ahead
    // of it.
    static void initMain() { prepareEngine(); }

private slots:
    void sameCodeAsTheWindow_data();
    void sameCodeAsTheWindow();
    void leftOutIsWhatANewStoreHas();
    void aBatchWritesEveryGoodLine();
    void refusedInputSaysThePagesWords();
    void usageErrors_data();
    void usageErrors();

private:
    // Shared by the tests that expect no kept IDs. The test that writes some uses a folder of its
    // own, so they cannot reach the others whatever the order.
    QTemporaryDir m_config;
};

void TestStoreCli::sameCodeAsTheWindow_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<bool>("options");
    // Britain is UK for eBay and GB for Amazon, and the DE and FR rows of eBay take their
    // categories from ukcat, so the codes cannot be swapped or used to guess a list.
    const struct { const char *type; StorePlace place; } places[] = {
        {"ebay", {"US", "uscat", "281", "US", "usamzcat", "Jewelry"}},
        {"amazon", {"UK", "ukcat", "353", "GB", "ukamzcat", "ForeignBooks"}},
        {"ebayamazon", {"AU", "aucat", "172009", "CA", "caamzcat", "dvd-ca"}},
        {"amazonebay", {"DE", "ukcat", "353", "FR", "framzcat", "KindleStore"}},
        {"ebayamazon", {"FR", "ukcat", "58058", "DE", "deamzcat", "Magazines"}},
    };
    const QString keywords[] = {QStringLiteral("diamond necklace"), QStringLiteral("Tom & Jerry's \"best\" <b>"),
                                QStringLiteral("Grüße, Öl & çà \U0001F381")};
    int n = 0;
    for (const auto &p : places) {
        for (const QString &keyword : keywords) {
            Store store = storeIn(p.type, p.place);
            store.keyword = keyword;
            // Every second row has the options on. With three keywords to a place the pattern
            // shifts: the first place has them for its second keyword only, the second place for
            // its first and third, so each keyword is tried both ways.
            const bool options = ++n % 2 == 0;
            QTest::addRow("%s %s/%s, %s%s", p.type, p.place.country, p.place.market, qPrintable(keyword.left(12)),
                          options ? ", both options" : "")
                << store << options;
        }
    }
}

void TestStoreCli::sameCodeAsTheWindow()
{
    QFETCH(Store, store);
    QFETCH(bool, options);
    PageFixture page;
    page.browser()->builderPage()->setStoreOptions({options, options});
    const Generated window = generate(page, store);
    QVERIFY(!window.code.isEmpty());
    // Without this check, a page and a tool that both ignored the options would still agree with
    // each other.
    QCOMPARE(window.code.contains(QLatin1String("data-store-links")), options);

    QStringList arguments = argumentsOf(store);
    if (options)
        arguments << QStringLiteral("--plain-links") << QStringLiteral("--disclosure");
    const Run run = runTool(arguments, m_config.path());
    // The errors are compared before the status, so a failure shows the tool's own message and not
    // just a number.
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.status, 0);
    QCOMPARE(textDifference(QString::fromUtf8(run.out), window.code), QString());
    // Decoding can hide a difference, as an invalid byte becomes a replacement character; the raw
    // bytes settle it. The comparison above comes first because it shows where the texts part.
    QCOMPARE(run.out, window.code.toUtf8());
}

void TestStoreCli::leftOutIsWhatANewStoreHas()
{
    // A folder of its own, empty for the first run and filled before the second, so the same tool
    // shows both its starting values and the kept ones.
    QTemporaryDir config;
    // No kept IDs: the page's examples.
    Run run = runTool({QStringLiteral("--type"), QStringLiteral("ebayamazon"), QStringLiteral("--keyword"),
                       QStringLiteral("silver"), QStringLiteral("--ebay-category"), QStringLiteral("281"),
                       QStringLiteral("--amazon-category"), QStringLiteral("Jewelry")},
                      config.path());
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("campId=5336826487&"));
    QVERIFY(run.out.contains("amzn_wdgt.tag='zedovidizid00-20';"));
    {
        // The block ends the life of this QSettings, which writes its file then. Without it the
        // next run could start before the values are on disk.
        QSettings settings(config.filePath(QStringLiteral("Orlamby/Quendly.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("affiliate/ebaycamp"), QStringLiteral("1234567890"));
        settings.setValue(QStringLiteral("affiliate/country"), QStringLiteral("UK"));
        settings.setValue(QStringLiteral("affiliate/amazonid"), QStringLiteral("mystore-21"));
        settings.setValue(QStringLiteral("affiliate/amazoncountry"), QStringLiteral("US"));
    }
    // The kept IDs and countries, as a new store in the window has them.
    run = runTool({QStringLiteral("--type"), QStringLiteral("ebayamazon"), QStringLiteral("--keyword"),
                   QStringLiteral("silver"), QStringLiteral("--ebay-category"), QStringLiteral("353"),
                   QStringLiteral("--amazon-category"), QStringLiteral("Jewelry"), QStringLiteral("--plain-links")},
                  config.path());
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("programId=15&campId=1234567890&"));
    QVERIFY(run.out.contains("amzn_wdgt.tag='mystore-21';"));
    // Neither the country nor the campaign ID was given, so both come from the settings. This link
    // stands in an HTML attribute and has its ampersands as &amp;, while the widget's query
    // checked above has them bare.
    QVERIFY(run.out.contains("https://www.ebay.co.uk/sch/i.html?_nkw=silver&amp;_sacat=353&amp;mkcid=1&amp;"
                             "mkrid=710-53481-19255-0&amp;siteid=3&amp;campid=1234567890&amp;"));
    // A category left out is the list's prompt, which the page refuses.
    run = runTool({QStringLiteral("--type"), QStringLiteral("amazon"), QStringLiteral("--keyword"),
                   QStringLiteral("silver")},
                  config.path());
    // Leaving out a category is well-formed usage, so the status is 1, from the page's refusal,
    // and not 2.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.errors, QStringList{QStringLiteral("quendly-store: Please select a valid Amazon Category!")});
}

void TestStoreCli::aBatchWritesEveryGoodLine()
{
    QTemporaryDir dir;
    // 500 stores and one line the page refuses; a blank line counts as a
    // line but makes no store; two keywords that name the same file.
    QStringList lines;
    for (int i = 1; i <= 498; ++i)
        lines << QStringLiteral("gift idea %1").arg(i);
    lines.insert(250, QStringLiteral("ab"));
    lines.insert(100, QString());
    // These two bring the good keywords from 498 to 500. Both give the name gold-ring, so the
    // second has to get a number instead of replacing the first.
    lines << QStringLiteral("Gold Ring") << QStringLiteral("gold ring!");
    QFile list(dir.filePath(QStringLiteral("keywords.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Lines end as Windows editors end them. A carriage return left on a keyword would show in the
    // title checked below.
    list.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    list.close();
    const QString out = dir.filePath(QStringLiteral("stores"));
    const Run run = runTool({QStringLiteral("--type"), QStringLiteral("ebay"), QStringLiteral("--ebay-category"),
                             QStringLiteral("281"), QStringLiteral("--keywords"), list.fileName(),
                             QStringLiteral("--out-dir"), out},
                            m_config.path());
    // One refused line is enough for status 1, although the other 500 stores are written.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.errors, QStringList{QStringLiteral("quendly-store: line 252: Enter Primary Keyword")});
    QCOMPARE(run.out, QByteArray());
    // The test never creates this folder, so the tool has to.
    const QStringList files = QDir(out).entryList(QDir::Files);
    QCOMPARE(files.size(), 500);
    QVERIFY(files.contains(QStringLiteral("gold-ring.html")));
    QVERIFY(files.contains(QStringLiteral("gold-ring-2.html")));
    QVERIFY(readAll(QDir(out).filePath(QStringLiteral("gold-ring-2.html"))).contains("<title>gold ring!</title>"));
    // Each page is the store a single run makes.
    const Run single = runTool({QStringLiteral("--type"), QStringLiteral("ebay"), QStringLiteral("--ebay-category"),
                                QStringLiteral("281"), QStringLiteral("--keyword"), QStringLiteral("gift idea 377")},
                               m_config.path());
    QCOMPARE(readAll(QDir(out).filePath(QStringLiteral("gift-idea-377.html"))), single.out);
}

void TestStoreCli::refusedInputSaysThePagesWords()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("store.html"));
    const Run run = runTool({QStringLiteral("--type"), QStringLiteral("ebay"), QStringLiteral("--keyword"),
                             QStringLiteral("silver"), QStringLiteral("--ebay-category"), QStringLiteral("281"),
                             QStringLiteral("--campaign-id"), QStringLiteral("1234"), QStringLiteral("-o"), target},
                            m_config.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(run.errors, QStringList{QStringLiteral("quendly-store: Please Enter your eBay Campaign ID!")});
    QVERIFY(!QFile::exists(target));
    // Hidden files are listed too, so a temporary file left beside the target would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestStoreCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("no keyword") << QStringList{QStringLiteral("--type"), QStringLiteral("ebay")}
                                << "give --keyword, or --keywords and --out-dir";
    QTest::newRow("unknown store type") << QStringList{QStringLiteral("--type"), QStringLiteral("shop"),
                                                       QStringLiteral("--keyword"), QStringLiteral("rings")}
                                        << "--type is one of ebay, amazon, ebayamazon, amazonebay";
    // GB is right for Amazon's marketplace but not for eBay, which has UK.
    QTest::newRow("unknown eBay country") << QStringList{QStringLiteral("--ebay-country"), QStringLiteral("GB"),
                                                         QStringLiteral("--keyword"), QStringLiteral("rings")}
                                          << "--ebay-country is one of US, UK, CA, AU, FR, DE";
    // No country is given and none is kept, so the message names US, the one a new store has.
    QTest::newRow("a category no list holds")
        << QStringList{QStringLiteral("--type"), QStringLiteral("ebay"), QStringLiteral("--ebay-category"),
                       QStringLiteral("99999999"), QStringLiteral("--keyword"), QStringLiteral("rings")}
        << "eBay category of US \"99999999\" is not in the list";
    // k.txt does not exist; the missing folder has to be reported before the file is opened.
    QTest::newRow("a batch without its folder") << QStringList{QStringLiteral("--keywords"), QStringLiteral("k.txt")}
                                                << "--keywords and --out-dir go together";
    QTest::newRow("an argument") << QStringList{QStringLiteral("--keyword"), QStringLiteral("rings"),
                                                QStringLiteral("extra")}
                                 << "it takes no arguments but options";
}

void TestStoreCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const Run run = runTool(arguments, m_config.path());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    // The whole error list is compared, so just the first mistake may be reported, in one line
    // with the pointer to the help.
    QCOMPARE(run.errors, QStringList{QStringLiteral("quendly-store: %1 (see --help)").arg(says)});
}

QTEST_MAIN(TestStoreCli)
#include "tst_storecli.moc"
