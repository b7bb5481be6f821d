// "Generate HTML Code" in the real engine: the code and preview code it makes
// for every store type and marketplace, its checks, and how user values are
// carried into the code.
#include "pagefixture.h"
#include "previewservice.h"
#include "storecode.h"
#include "tokens.h"

#include <QHash>
#include <QTest>

using namespace quendly;

namespace {

// Set during static initialisation, before main() and initMain() run, so PageHosts::configured()
// must already give its answer then.
const QString ebayHost = PageHosts::configured().ebayContentHost;

// Builds the path and query that the eBay script address is expected to hold. The keyword goes in
// as given, so callers pass it already encoded: "diamond+necklace" for two words, "+++" for three
// blanks.
QString ebayQuery(const QString &programId, const QString &campId, const QString &keyword,
                  const QString &height, const QString &catId)
{
    // The order of the parameters matters, since callers compare the text as a whole. There are 26
    // here, and flashEnabled comes last with no value because the generated script appends
    // isFlashEnabled at run time and then pageTitle, the 27th. The five values are filled in by
    // one arg() call, so a value that itself held "%2" would not be filled again.
    return QStringLiteral("/cb?programId=%1&campId=%2&toolId=10026&customId=Quendly&keyword=%3&width=510&height=%4"
                          "&font=1&textColor=000000&linkColor=0000AA&arrowColor=8BBC01&color1=E4E4E5&color2=FFFFFF"
                          "&format=Html&contentType=TEXT_AND_IMAGE&enableSearch=n&useeBayT=n&usePopularSearches=n"
                          "&freeShipping=n&topRatedSeller=n&showKwCatLink=n&excludeCatId=&excludeKeyword=&catId=%5"
                          "&ctx=n&flashEnabled=")
        .arg(programId, campId, keyword, height, catId);
}

// How a widget's part of the code begins and ends, in the code and in the
// preview code's tokens, and what it holds for a marketplace (its
// category, its height or rows as the store type sets them).
struct Part
{
    // Parts are built by position, so the order of these members is part of the contract with
    // amazonPart() and ebayPart(). The end strings keep the blank that follows the closing tag,
    // which the check of the joint between two parts relies on.
    QString start, end, startTokens, endTokens;
    // An entry of codeHolds may still carry a %1 for the rows. It is looked for from its part's
    // start onwards, whereas previewHolds and codeLacks are checked against the whole text, the
    // other widget included.
    QStringList codeHolds, previewHolds, codeLacks;
};

// Each store type: its parts in order, with the eBay widget's height and
// the Amazon widget's rows when both share the page.
struct TypeExpectation
{
    // Names from top to bottom of the page, used as keys into the parts the test builds.
    QStringList parts;
    // Left empty for a widget the type does not have. A widget alone gets 790 or 6 rows; two
    // sharing the page get 550 and 3.
    QString ebayHeight, amazonRows;
};
// A type that is missing here comes back from value() with no parts, which
// storeTypesAndMarketplaces() rejects before it compares anything.
const QHash<QString, TypeExpectation> typeExpectations = {
    {QStringLiteral("ebay"), {{QStringLiteral("ebay")}, QStringLiteral("790"), {}}},
    {QStringLiteral("amazon"), {{QStringLiteral("amazon")}, {}, QStringLiteral("6")}},
    {QStringLiteral("ebayamazon"), {{QStringLiteral("ebay"), QStringLiteral("amazon")}, QStringLiteral("550"), QStringLiteral("3")}},
    {QStringLiteral("amazonebay"), {{QStringLiteral("amazon"), QStringLiteral("ebay")}, QStringLiteral("550"), QStringLiteral("3")}},
};

// The Amazon part of each marketplace: the search widget's script, or
// Canada's frame. %1 is the rows.
Part amazonPart(const QString &market)
{
    // Hosts are taken from the configuration, so the expected addresses follow it when it changes.
    const PageHosts hosts = PageHosts::configured();
    // Start and end shared by the four script marketplaces. "<script type=" tells this widget from
    // the eBay one, whose tags begin "<script charset=", and "iframe" in codeLacks shows that
    // Canada's form was not used.
    const Part widget = {QStringLiteral("<script type="), QStringLiteral("</script> "),
                         QStringLiteral("-LllL--ScpT- type="), QStringLiteral("-LllL-/-ScpT--GggG- "), {}, {},
                         {QStringLiteral("iframe")}};
    // Copies the shared part and adds what differs by marketplace.
    const auto script = [&widget](const char *category, const char *marketPlace, const QString &host) {
        Part part = widget;
        // The %1 for the rows stays open on purpose: the marketplace does not decide it, the store
        // type does, and the test fills it in later. The other entries are completed here.
        part.codeHolds = {QStringLiteral("amzn_wdgt.rows='%1'; \n"),
                          QStringLiteral("amzn_wdgt.searchIndex='%1'; \n").arg(QLatin1String(category)),
                          QStringLiteral("amzn_wdgt.marketPlace='%1'; \n").arg(QLatin1String(marketPlace)),
                          QStringLiteral("src='https://%1/20070822/%2/js/AmazonWidgets.js'").arg(host, QLatin1String(marketPlace))};
        return part;
    };
    // The categories and marketplaces here have to agree with the rows the test runs on. In
    // Canada's entry the preview code holds "<1=_blank" where the code holds "&lt1=_blank",
    // because HTML text reads "&lt" as "<" even without a semicolon.
    const QHash<QString, Part> parts = {
        {QStringLiteral("US"), script("Books", "US", hosts.amazonWidgetHostUS)},
        {QStringLiteral("GB"), script("ForeignBooks", "GB", hosts.amazonWidgetHostGB)},
        {QStringLiteral("DE"), script("Magazines", "DE", hosts.amazonWidgetHostDE)},
        {QStringLiteral("FR"), script("KindleStore", "FR", hosts.amazonWidgetHostFR)},
        {QStringLiteral("CA"),
         {QStringLiteral("<iframe"), QStringLiteral("</iframe> "), QStringLiteral("-LllL-iframe"),
          QStringLiteral("-LllL-/iframe-GggG- "),
          {QStringLiteral("&mode=dvd-ca&search=diamond necklace&fc1=000000&lt1=_blank&lc1=3366FF")},
          {QStringLiteral("&fc1=000000<1=_blank&lc1=3366FF")},
          {QStringLiteral("amzn_wdgt")}}},
    };
    // A marketplace without an entry yields an empty Part, and empty strings are found in any
    // text, so a new marketplace row needs its entry above to be checked at all.
    return parts.value(market);
}

// Holds only the delimiters. The query depends on the store type's height, so the test adds it to
// codeHolds itself.
Part ebayPart()
{
    return {QStringLiteral("<script charset="), QStringLiteral("</script> "), QStringLiteral("-LllL--ScpT- charset="),
            QStringLiteral("-LllL-/-ScpT--GggG- "), {}, {}, {}};
}

} // namespace

class TestGeneration : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls a static initMain() before it creates the application object, which leaves
    // room for setup that has to come before that.
    static void initMain() { prepareEngine(); }

private slots:
    void workedExample();
    void amazonWidgetsAsStored();
    void storeTypesAndMarketplaces_data();
    void storeTypesAndMarketplaces();
    void checksStopWithTheirMessage_data();
    void checksStopWithTheirMessage();
    void ebayCountriesReadTheirList_data();
    void ebayCountriesReadTheirList();
    void pressingTwiceGivesTheSameCode();
    void valuesDecodeFromEveryPlace_data();
    void valuesDecodeFromEveryPlace();
};

// Compares both outputs in full, character by character, for one eBay store. Keyword and campaign
// ID are not entered here, so the values the page starts with are pinned as well.
void TestGeneration::workedExample()
{
    PageFixture page;
    // As a user: keyboard on the store type and the category, a click on the button.
    page.choose(QStringLiteral("storetype"), QStringLiteral("ebay"));
    page.choose(QStringLiteral("uscat"), QStringLiteral("281"));
    const Generated result = page.generate();
    QCOMPARE(page.alerts, QStringList());

    // Each arg(ebayHost) applies just to the literal it follows, since a member call binds tighter
    // than +. The query is joined in afterwards and so is never scanned for place markers.
    const QString code =
        QStringLiteral("<html>\n<head>\n<title>diamond necklace</title>\n</head>\n<body bgcolor='#FFFFFF'>\n \n")
        + QStringLiteral("<script charset=\"utf-8\" src='https://%1/files/js/min/ebay_activeContent-min.js'></script> \n").arg(ebayHost)
        + QStringLiteral("<script charset=\"utf-8\" type='text/javascript'> \n")
        + QStringLiteral("document.write('<scr' + 'ipt charset=\"utf-8\" src=\"https://%1").arg(ebayHost)
        + ebayQuery(QStringLiteral("1"), QStringLiteral("5336826487"), QStringLiteral("diamond+necklace"),
                    QStringLiteral("790"), QStringLiteral("281"))
        + QStringLiteral("' + isFlashEnabled + '&pageTitle=' + _epn__pageTitle + '\"></scr' + 'ipt>' ); \n")
        + QStringLiteral("</script> \n\n</body>\n</html>\n");
    QUENDLY_COMPARE_TEXT(result.code, code);

    // The same store with its markup characters as tokens: < is -LllL-, > is -GggG-, a double
    // quote -DddD-, an apostrophe -SssS- and the word script -ScpT-. So "text/javascript" becomes
    // "text/java-ScpT-", while the split 'scr' + 'ipt' holds no whole word and keeps its letters.
    // The html, head and body lines are left out.
    const QString preview =
        QStringLiteral(" \n-LllL--ScpT- charset=-DddD-utf-8-DddD- src=-SssS-https://%1/files/js/min/ebay_activeContent-min.js-SssS--GggG--LllL-/-ScpT--GggG- \n").arg(ebayHost)
        + QStringLiteral("-LllL--ScpT- charset=-DddD-utf-8-DddD- type=-SssS-text/java-ScpT--SssS--GggG- \n")
        + QStringLiteral("document.write(-SssS--LllL-scr-SssS- + -SssS-ipt charset=-DddD-utf-8-DddD- src=-DddD-https://%1").arg(ebayHost)
        + ebayQuery(QStringLiteral("1"), QStringLiteral("5336826487"), QStringLiteral("diamond+necklace"),
                    QStringLiteral("790"), QStringLiteral("281"))
        + QStringLiteral("-SssS- + isFlashEnabled + -SssS-&pageTitle=-SssS- + _epn__pageTitle + -SssS--DddD--GggG--LllL-/scr-SssS- + -SssS-ipt-GggG--SssS- ); \n")
        + QStringLiteral("-LllL-/-ScpT--GggG- \n");
    QCOMPARE(result.preview, preview);
    QCOMPARE(page.text(QStringLiteral("getComputedStyle(document.getElementById('codewindow')).visibility")),
             QStringLiteral("visible"));
}

void TestGeneration::amazonWidgetsAsStored()
{
    PageFixture page;
    // With only the type set, the expected text also pins what a default Store holds: its keyword,
    // its associate ID, the US marketplace and the Jewelry category.
    Store store;
    store.type = QStringLiteral("amazon");
    Generated result = generate(page, store);
    // Begins with the line of one blank that opens a part, so the same text serves for the code
    // inside its wrapper and for the preview code turned back from tokens.
    const QString search =
        QStringLiteral(" \n<script type='text/javascript'> \nvar amzn_wdgt={widget:'Search'}; \n"
                       "amzn_wdgt.tag='zedovidizid00-20'; \namzn_wdgt.columns='3'; \namzn_wdgt.rows='6'; \n"
                       "amzn_wdgt.defaultSearchTerm='diamond necklace'; \namzn_wdgt.searchIndex='Jewelry'; \n"
                       "amzn_wdgt.width='510'; \namzn_wdgt.showImage='True'; \namzn_wdgt.showPrice='True'; \n"
                       "amzn_wdgt.showRating='True'; \namzn_wdgt.design='2'; \namzn_wdgt.colorTheme='Default'; \n"
                       "amzn_wdgt.headerTextColor='#0000OO'; \namzn_wdgt.linkedTextColor='#0000AA'; \n"
                       "amzn_wdgt.bodyTextColor='#000000'; \namzn_wdgt.borderColor='#E4E4E5'; \n"
                       "amzn_wdgt.outerBackgroundColor='#FFFFFF'; \namzn_wdgt.marketPlace='US'; \n</script> \n"
                       "<script type='text/javascript' src='https://%1/20070822/US/js/AmazonWidgets.js'> \n</script> \n")
            .arg(PageHosts::configured().amazonWidgetHostUS);
    QUENDLY_COMPARE_TEXT(result.code, QStringLiteral("<html>\n<head>\n<title>diamond necklace</title>\n</head>\n"
                                         "<body bgcolor='#FFFFFF'>\n") + search + QStringLiteral("\n</body>\n</html>\n"));
    QUENDLY_COMPARE_TEXT(storeCodeFromPreview(result.preview), search);

    // Generating leaves the code window open over the form, with the lists hidden beneath it, so
    // it is closed before the store is changed.
    page.js(QStringLiteral("closecodewindow()"));
    store.market = QStringLiteral("CA");
    // Market, list and category change together: Canada reads caamzcat, and a choice left in the
    // US list would not count.
    store.amazonList = QStringLiteral("caamzcat");
    store.amazonCategory = QStringLiteral("books-ca");
    result = generate(page, store);
    const QString iframe = QStringLiteral(
        "<iframe src=\"https://%1/e/cm?t=zedovidizid00-20&o=15&p=16&l=st1&mode=books-ca&search=diamond necklace"
        "&fc1=000000&lt1=_blank&lc1=3366FF&bg1=FFFFFF&f=ifr\" marginwidth=\"0\" marginheight=\"0\" width=\"510\" "
        "height=\"336\" border=\"0\" frameborder=\"0\" style=\"border:none;\" scrolling=\"no\"></iframe> \n")
        .arg(PageHosts::configured().amazonCaContentHost);
    // The head was compared in full for the US store above, so the end from the body tag onwards
    // is enough here. The message prints the whole code if it differs.
    QVERIFY2(result.code.endsWith(QStringLiteral("<body bgcolor='#FFFFFF'>\n \n") + iframe + QStringLiteral("\n</body>\n</html>\n")),
             qPrintable(result.code));
    // Preview text holds "<1=" where the frame's address has "&lt1="; the next check makes sure
    // that no second, unchanged copy remains.
    QVERIFY(result.preview.contains(QLatin1String("&o=15&p=16&l=st1&mode=books-ca&search=diamond necklace&fc1=000000<1=_blank&lc1")));
    QVERIFY(!result.preview.contains(QLatin1String("&lt1")));
}

void TestGeneration::storeTypesAndMarketplaces_data()
{
    // These rows pair with storeOfRow(), which turns the current one back into a Store.
    addStoreTypeAndMarketRows();
}

// Checks structure rather than full text: which widgets appear, in which order, what each holds
// and how they are joined. The last comparison then ties the preview code to the code as a whole.
void TestGeneration::storeTypesAndMarketplaces()
{
    const Store store = storeOfRow();
    const TypeExpectation expected = typeExpectations.value(store.type);
    // Without this, a type missing from typeExpectations would run the loops below over no parts
    // and prove little.
    QVERIFY2(!expected.parts.isEmpty(), qPrintable(store.type));

    PageFixture page;
    const Generated result = generate(page, store);
    QCOMPARE(page.alerts, QStringList());
    const QString &code = result.code;
    const QString &preview = result.preview;
    // Line breaks are single line feeds in both texts, which the exact comparisons below count on.
    QVERIFY(!code.contains(QLatin1Char('\r')) && !preview.contains(QLatin1Char('\r')));
    QVERIFY(code.startsWith(QLatin1String("<html>\n<head>\n<title>diamond necklace</title>\n</head>\n<body bgcolor='#FFFFFF'>\n \n")));
    // The blank belongs to the last closing tag, "</script> " or "</iframe> ", and the empty line
    // after it comes before the wrapper's end.
    QVERIFY(code.endsWith(QLatin1String(" \n\n</body>\n</html>\n")));
    QVERIFY(preview.startsWith(QLatin1String(" \n-LllL-")));

    Part ebay = ebayPart();
    // Program 1 and category 281 belong to the US list a Store uses by default; the rows vary the
    // Amazon marketplace, not the eBay country.
    ebay.codeHolds = {ebayQuery(QStringLiteral("1"), QStringLiteral("5336826487"), QStringLiteral("diamond+necklace"),
                                expected.ebayHeight, QStringLiteral("281"))};
    // Fetched for "ebay" too, because the test needs amazon.start later to prove that the widget
    // is absent. Only the rows entry has a place marker left; arg() hands the others back
    // unchanged.
    Part amazon = amazonPart(store.market);
    for (QString &holds : amazon.codeHolds)
        holds = holds.arg(expected.amazonRows);
    const QHash<QString, Part> parts = {{QStringLiteral("ebay"), ebay}, {QStringLiteral("amazon"), amazon}};

    // Each part the type has, in order, holding what it should; no other.
    qsizetype from = 0;
    // Searching on from the previous part's start is what proves the order. For "amazonebay" in
    // the US, "<script type=" is found first and "<script charset=" must follow; had the eBay part
    // come first, the second search would give -1.
    for (const QString &name : expected.parts) {
        const Part &part = parts[name];
        const qsizetype at = code.indexOf(part.start, from);
        QVERIFY2(at >= 0, qPrintable(name));
        // Looks from this part's start, not from the top, so text standing before the part cannot
        // satisfy it.
        for (const QString &holds : part.codeHolds)
            QVERIFY2(code.indexOf(holds, at) >= 0, qPrintable(name + QLatin1String(": ") + holds));
        for (const QString &holds : part.previewHolds)
            QVERIFY2(preview.contains(holds), qPrintable(name + QLatin1String(": ") + holds));
        for (const QString &lacks : part.codeLacks)
            QVERIFY2(!code.contains(lacks), qPrintable(name + QLatin1String(" lacks ") + lacks));
        // Moves past the opening text only, not past the whole part; the next part has a different
        // opening, so it cannot match inside this one.
        from = at + part.start.size();
    }
    // Covers what the loop cannot see: for a type with one widget, the other must be absent. Its
    // script file name marks the eBay part, its opening text the Amazon part.
    QCOMPARE(code.contains(QLatin1String("ebay_activeContent-min.js")), expected.parts.contains(QLatin1String("ebay")));
    QCOMPARE(code.contains(amazon.start), expected.parts.contains(QLatin1String("amazon")));

    // Generation puts an empty line between two parts; the preview code joins
    // them directly, leaving only the line of one blank that starts a part.
    for (qsizetype i = 1; i < expected.parts.size(); ++i) {
        // Traced for two scripts, the code holds "</script> ", an empty line, a line of one blank
        // and then the next opening tag. The preview code has the same without the empty line.
        const Part &first = parts[expected.parts[i - 1]], &second = parts[expected.parts[i]];
        QVERIFY(code.contains(first.end + QStringLiteral("\n\n \n") + second.start));
        QVERIFY(preview.contains(first.endTokens + QStringLiteral("\n \n") + second.startTokens));
    }

    // The preview code is the same store in token form, without the wrapper.
    QUENDLY_COMPARE_TEXT(storeCodeFromPreview(preview), previewBodyOf(code, store.type));
}

// Each row makes one check fail and names the single message expected. Where several fields are
// wrong, the row pins which one is reported first.
void TestGeneration::checksStopWithTheirMessage_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("associateId");
    QTest::addColumn<QString>("campId");
    QTest::addColumn<QString>("amazonCategory");
    QTest::addColumn<QString>("ebayCountry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("emptied"); // the field emptied and focused, if any

    const QString amzId = QStringLiteral("Please Enter your Amazon Associate ID!");
    const QString amzCat = QStringLiteral("Please select a valid Amazon Category!");
    const QString ebayId = QStringLiteral("Please Enter your eBay Campaign ID!");
    const QString ebayCat = QStringLiteral("Please select a valid eBay Category!");
    // Two characters are too few. Three are enough, even three blanks, as
    // ebayCountriesReadTheirList() shows.
    QTest::newRow("keyword of 2") << "ebay" << "ab" << "zedovidizid00-20" << "5336826487" << "Jewelry" << "US"
                                  << "Enter Primary Keyword" << "primarykey";
    // All values are bad here, so only the order of the checks decides the message.
    QTest::newRow("keyword first, before any other check") << "ebayamazon" << "" << "" << "" << "select" << "CA"
                                                           << "Enter Primary Keyword" << "primarykey";
    QTest::newRow("associate ID of 4") << "amazon" << "watches" << "abcd" << "5336826487" << "Jewelry" << "US"
                                       << amzId << "amazonid";
    // An associate ID of five characters passes, against four in the row above, so the check goes
    // on to the category. "select" is the value of a list's prompt entry.
    QTest::newRow("Amazon prompt") << "amazonebay" << "watches" << "abcde" << "5336826487" << "select" << "US"
                                   << amzCat << "";
    // The empty associate ID and the unchosen Amazon category raise nothing, because an eBay store
    // does not use them.
    QTest::newRow("campaign ID of 4") << "ebay" << "watches" << "" << "1234" << "select" << "US" << ebayId << "ebaycamp";
    // Five characters are enough for the campaign ID. The US list still has a real choice, so the
    // message proves that the Canadian list was read.
    QTest::newRow("eBay prompt of the country's list") << "ebay" << "watches" << "" << "12345" << "select" << "CA"
                                                       << ebayCat << "";
    // Although the eBay widget comes first on this page, the Amazon field is reported first: the
    // order of checks does not follow the order of widgets.
    QTest::newRow("associate ID reported before campaign ID") << "ebayamazon" << "watches" << "abcd" << "" << "Jewelry"
                                                              << "US" << amzId << "amazonid";
}

void TestGeneration::checksStopWithTheirMessage()
{
    QFETCH(QString, type);
    QFETCH(QString, keyword);
    QFETCH(QString, associateId);
    QFETCH(QString, campId);
    QFETCH(QString, amazonCategory);
    QFETCH(QString, ebayCountry);
    QFETCH(QString, message);
    QFETCH(QString, emptied);

    PageFixture page;
    Store store;
    store.type = type;
    store.keyword = keyword;
    store.associateId = associateId;
    store.campId = campId;
    store.amazonCategory = amazonCategory;
    store.country = ebayCountry; // uscat keeps its "281"; CA reads cacat
    // The returned texts are not used, since a stopped generation makes none; the page itself is
    // examined below.
    generate(page, store);
    // Exactly one message: the first failing check ends the run, so later ones stay silent.
    QCOMPARE(page.alerts, QStringList{message});

    // Kept in the same order as the entered values in the next list, as the loop pairs them by
    // index.
    const QStringList fields = {QStringLiteral("primarykey"), QStringLiteral("amazonid"), QStringLiteral("ebaycamp")};
    const QStringList entered = {keyword, associateId, campId};
    for (int i = 0; i < fields.size(); ++i) {
        const QString value = page.text(QStringLiteral("document.myform.%1.value").arg(fields[i]));
        // Only the field at fault is emptied. With "abcd" as associate ID, amazonid reads back
        // empty while primarykey still holds "watches". An empty "emptied" matches no field name,
        // so after a category message all three keep their text.
        QCOMPARE(value, fields[i] == emptied ? QString() : entered[i]);
    }
    // A category message moves the focus nowhere, so it stays on the button that was pressed.
    QCOMPARE(page.text(QStringLiteral("document.activeElement.name")), emptied.isEmpty() ? QStringLiteral("B1") : emptied);
    QCOMPARE(page.text(QStringLiteral("document.getElementById('codewindow').style.visibility")), QStringLiteral("hidden"));
    // Together with the next line, shows that a failed check leaves no partial output for Copy or
    // Preview to pick up.
    QCOMPARE(page.text(QStringLiteral("document.myform.GeneratedCode.value")), QString());
    QCOMPARE(page.text(QStringLiteral("document.previewform.preview.value")), QString());
}

// UK, FR and DE share the list ukcat but differ in program, 15, 10 and 11, so the country has to
// be read separately from the list.
void TestGeneration::ebayCountriesReadTheirList_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("programId");
    QTest::newRow("US") << "US" << "uscat" << "20081" << "1";
    QTest::newRow("UK") << "UK" << "ukcat" << "353" << "15";
    QTest::newRow("CA") << "CA" << "cacat" << "6000" << "7";
    QTest::newRow("AU") << "AU" << "aucat" << "172009" << "4";
    QTest::newRow("FR") << "FR" << "ukcat" << "58058" << "10";
    QTest::newRow("DE") << "DE" << "ukcat" << "353" << "11";
}

// Proves that the country picks both the program and the list whose category goes into the query.
void TestGeneration::ebayCountriesReadTheirList()
{
    QFETCH(QString, country);
    QFETCH(QString, list);
    QFETCH(QString, category);
    QFETCH(QString, programId);
    PageFixture page;
    Store store;
    // Three blanks pass the length check untrimmed and come out as "+++" in the query, but as
    // plain blanks in the title.
    store.keyword = QStringLiteral("   ");
    store.country = country;
    // Must name the list the country reads, or the category below would be set where generation
    // does not look.
    store.ebayList = list;
    store.ebayCategory = category;
    // Another list's choice does not count.
    if (list != QLatin1String("uscat"))
        page.select(QStringLiteral("uscat"), QStringLiteral("1"));
    const Generated result = generate(page, store);
    QCOMPARE(page.alerts, QStringList());
    // Comparing the whole query checks program and category at once. For UK it needs programId=15
    // and catId=353; had the US list been read, catId would be 1, the choice made there above.
    // Height 790 is that of an eBay widget alone.
    QVERIFY(result.code.contains(ebayQuery(programId, QStringLiteral("5336826487"), QStringLiteral("+++"),
                                           QStringLiteral("790"), category)));
    QVERIFY(result.code.contains(QLatin1String("<title>   </title>")));
}

// Guards against state carried from one generation into the next, such as values encoded twice or
// text appended to the earlier result.
void TestGeneration::pressingTwiceGivesTheSameCode()
{
    PageFixture page;
    Store store;
    store.type = QStringLiteral("amazonebay");
    const Generated first = generate(page, store);
    page.click(QStringLiteral("input[name=CB]"));
    // The click is handled by the page in its own time, so the test waits for the window to close
    // before it presses the button again.
    QTRY_COMPARE(page.text(QStringLiteral("document.getElementById('codewindow').style.visibility")), QStringLiteral("hidden"));
    // Uses the form as it stands, without entering the store again, so a difference could not come
    // from the input.
    const Generated second = page.generate();
    QUENDLY_COMPARE_TEXT(second.code, first.code);
    QCOMPARE(second.preview, first.preview);
    QVERIFY(page.scriptErrors.isEmpty());
}

// Values that would break a careless step on the way: the script string, the address, the HTML
// around them, the tokens or the filling of the template. Each is used for three fields, so it
// needs at least five characters to pass the ID checks.
void TestGeneration::valuesDecodeFromEveryPlace_data()
{
    QTest::addColumn<QString>("value");
    // Would end the apostrophe-quoted script strings that hold the value.
    QTest::newRow("apostrophe") << "men's watches";
    QTest::newRow("ampersand") << "Tom & Jerry";
    // An HTML parser ends a script at this tag even inside a string, and the rest would become
    // markup.
    QTest::newRow("end of script") << "rings</script><b>bold";
    // In JavaScript's replace(), "$&" in the replacement stands for the matched text, "$$" for one
    // dollar, and a dollar with a backquote or apostrophe for the text before or after the match.
    // This row and the next three would come out changed if used there unescaped.
    QTest::newRow("dollar ampersand") << "$&-KEY-$&";
    QTest::newRow("two dollars") << "$$ and $$$";
    QTest::newRow("dollar backquote") << "$`before";
    QTest::newRow("dollar apostrophe") << "$'after";
    QTest::newRow("backslash") << "C:\\shop\\new";
    QTest::newRow("double quote") << "say \"hi\" now";
    QTest::newRow("non-ASCII letters") << "Grüße, Öl & çà";
    // Lies outside the basic plane, so it is two UTF-16 units in a script string and four UTF-8
    // bytes in an address; the pair must not be split.
    QTest::newRow("astral character") << "gift \U0001F381 box";
    // Whole tokens typed by the user have to come back as these letters, not as an apostrophe, a
    // bracket or the word script.
    QTest::newRow("escape tokens") << "-SssS-x-LllL-y-ScpT-";
    // Followed by the token of a closing apostrophe this reads "tail-SssS-SssS-", where a decoder
    // would find a token one hyphen too early.
    QTest::newRow("token begun in value") << "tail-SssS";
    // In a query a plus means a blank and a percent sign opens an escape, so both must be encoded
    // to survive.
    QTest::newRow("plus and percent") << "1+1=2 100%";
    // If the template is filled one placeholder at a time, a value already put in could be taken
    // for a later placeholder.
    QTest::newRow("placeholder token") << "a-CATID-b-KEY-c";
    // A token's name at a value's edge, next to the template's own hyphen.
    for (const char *edge : {"LllL-x1", "GggG-x1", "DddD-x1", "SssS-x1", "ScpT-x1", "x1-LllL", "-SssS-x", "a-GggG-b"})
        QTest::addRow("token edge %s", edge) << QString::fromLatin1(edge);
}

// Reads the values back out of the finished code and out of the preview code instead of comparing
// text, so how they are escaped is free as long as they decode to the input.
void TestGeneration::valuesDecodeFromEveryPlace()
{
    QFETCH(QString, value);
    // The two marketplaces stand for the two forms of the Amazon widget, script strings and a
    // frame's address, each with its own encoding.
    for (const char *market : {"US", "CA"}) {
        const bool canada = QLatin1String(market) == QLatin1String("CA");
        PageFixture page;
        Store store;
        // Both widgets are on the page, so one run covers the places of each.
        store.type = QStringLiteral("ebayamazon");
        store.market = QString::fromLatin1(market);
        store.amazonList = canada ? QStringLiteral("caamzcat") : QStringLiteral("usamzcat");
        store.amazonCategory = canada ? QStringLiteral("music-ca") : QStringLiteral("Music");
        // One value in all three fields, so each place it is read back from can be compared with
        // the same text.
        store.keyword = store.campId = store.associateId = value;
        const Generated result = generate(page, store);
        QCOMPARE(page.alerts, QStringList());
        QVERIFY2(page.scriptErrors.isEmpty(), qPrintable(page.scriptErrors.join(QLatin1Char('\n'))));

        // The code, then the store the preview code stands for.
        const QVariantMap code = readStoreCode(page, result.code);
        // Tokens are turned back into markup first, so the same reader serves both forms.
        const QVariantMap preview = readStoreCode(page, storeCodeFromPreview(result.preview));
        // Checked for the code alone, as the preview code has no head and so no title.
        QCOMPARE(code.value(QStringLiteral("title")).toString(), value);
        for (const QVariantMap &read : {code, preview}) {
            QVERIFY2(read.value(QStringLiteral("errors")).toList().isEmpty(),
                     qPrintable(read.value(QStringLiteral("errors")).toStringList().join(QLatin1Char('\n'))));
            QCOMPARE(read.value(QStringLiteral("keyword")).toString(), value);
            QCOMPARE(read.value(QStringLiteral("campId")).toString(), value);
            QCOMPARE(read.value(QStringLiteral("written")).toInt(), 1);
            // The 26 parameters of ebayQuery() and pageTitle. An unencoded ampersand, as in "Tom &
            // Jerry", would change the count.
            QCOMPARE(read.value(QStringLiteral("ebayParams")).toInt(), 27);
            if (canada) {
                QCOMPARE(read.value(QStringLiteral("t")).toString(), value);
                QCOMPARE(read.value(QStringLiteral("search")).toString(), value);
                // From t to f the frame's address has 11 parameters, lt1 among them, which must
                // survive in the preview code's form too.
                QCOMPARE(read.value(QStringLiteral("canadaParams")).toInt(), 11);
                // From src to scrolling. A bare double quote in the value would close src early
                // and leave stray attributes.
                QCOMPARE(read.value(QStringLiteral("frameAttributes")).toInt(), 9);
                // Just the eBay part's two script elements, as the Canadian widget is a frame.
                QCOMPARE(read.value(QStringLiteral("scripts")).toInt(), 2);
            } else {
                QCOMPARE(read.value(QStringLiteral("tag")).toString(), value);
                QCOMPARE(read.value(QStringLiteral("term")).toString(), value);
                QCOMPARE(read.value(QStringLiteral("market")).toString(), QStringLiteral("US"));
                // The widget name and the 17 settings assigned after it, from tag to marketPlace.
                QCOMPARE(read.value(QStringLiteral("widgetFields")).toInt(), 18);
                // Two from each widget.
                QCOMPARE(read.value(QStringLiteral("scripts")).toInt(), 4);
            }
        }
        // Nothing of a value opened an element of its own: the code holds
        // html, head, title, body, the scripts and the iframe, no more.
        QCOMPARE(code.value(QStringLiteral("elements")).toInt(), canada ? 7 : 8);
        // The preview service makes the same store of the posted code.
        QString posted = result.preview;
        // A form post sends line breaks as CR LF, so the text is given that form before it goes to
        // the preview service.
        posted.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // The served body is compared with one derived from the code, not from the preview code,
        // so a mistake shared by tokens and decoder would still show.
        QUENDLY_COMPARE_TEXT(servedBodyOf(previewPage(posted)), expectedServedBody(result.code, store.type));
    }
}

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file, not in a header.
QTEST_MAIN(TestGeneration)
#include "tst_generation.moc"
