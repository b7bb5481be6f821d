// The rules behind what a reader is told, on their own: which focus and
// caret reports reach a reader, which entry of an open list is the user's,
// which run of a text holds an offset, the one line the preview window
// says of its widgets, and when an announcement goes out. Each as a table,
// on a small accessibility tree or windows made here, with no engine.
#include "announcer.h"
#include "enginefocusfilter.h"
#include "openlist.h"
#include "textruns.h"
#include "widgetsummary.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quendly;

namespace {

// A node of a made-up accessibility tree: a role, a state, a name, children.
// Whoever made the tree owns its nodes, or Qt's accessibility cache does
// once a node is registered with it.
class Node final : public QAccessibleInterface
{
public:
    // A new node has no parent and no children until add() links it into a tree.
    Node(QAccessible::Role role, QAccessible::State state = {}, const QString &name = {})
        : m_role(role), m_state(state), m_name(name)
    {
    }

    // Sets both directions of the link, since code under test may walk up as well as down. It
    // returns the child so that calls can be nested, and does not take ownership of it.
    Node *add(Node *child)
    {
        child->m_parent = this;
        m_children.append(child);
        return child;
    }

    bool isValid() const override { return true; }
    // There is no QObject behind a node, so reports about it must be made from the interface
    // itself.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_parent; }
    // value() gives null for an index out of range, where operator[] would assert.
    QAccessibleInterface *child(int index) const override { return m_children.value(index); }
    int childCount() const override { return int(m_children.size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The cast holds only because these trees are made of Node objects alone. The result is -1
        // for a node that is not a child of this one.
        return int(m_children.indexOf(const_cast<Node *>(static_cast<const Node *>(child))));
    }
    // Only the name is given; a description, value or other text asked for comes back empty.
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_name : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override { return m_state; }

private:
    QAccessible::Role m_role;
    QAccessible::State m_state;
    QString m_name;
    // Stays null for the top of a tree, and for a node that stands outside any page.
    Node *m_parent = nullptr;
    QList<Node *> m_children;
};

// One letter for each flag, in any order: "fe" is focused and expanded. An empty array leaves all
// four flags clear.
QAccessible::State stateOf(const QByteArray &flags)
{
    QAccessible::State s;
    s.focused = flags.contains('f');
    s.expanded = flags.contains('e');
    s.selected = flags.contains('s');
    s.invisible = flags.contains('i');
    return s;
}

// The nodes of one tree, owned together.
struct Tree
{
    // The nodes are held by pointer, so the addresses make() has returned stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<Node>> nodes;
    Node *make(QAccessible::Role role, QAccessible::State state = {}, const QString &name = {})
    {
        nodes.push_back(std::make_unique<Node>(role, state, name));
        return nodes.back().get();
    }
};

// A page with one list and its popup of three entries: `list` is the
// list's state, `marked` which entry is marked (-1: none), `inside` the
// state of the group that holds the list. Returns the page.
Node *pageWithList(Tree &tree, const QByteArray &list, int marked, const QByteArray &inside,
                   QAccessible::Role entryRole)
{
    Node *page = tree.make(QAccessible::WebDocument);
    Node *group = page->add(tree.make(QAccessible::Grouping, stateOf(inside)));
    // A second list, closed and without the focus, comes before the one under test. A search that
    // stopped at the first list it met would find nothing.
    group->add(tree.make(QAccessible::ComboBox, {}, QStringLiteral("Type of Store")));
    Node *combo = group->add(tree.make(QAccessible::ComboBox, stateOf(list), QStringLiteral("Ebay Country")));
    // The entries are not children of the list but of its popup, so a search has to go down two
    // levels from the list.
    Node *popup = combo->add(tree.make(QAccessible::PopupMenu));
    const QStringList names = {QStringLiteral("United States"), QStringLiteral("United Kingdom"), QStringLiteral("Canada")};
    // At most one entry is marked. With -1 no index matches and all three stay unmarked.
    for (int i = 0; i < names.size(); ++i)
        popup->add(tree.make(entryRole, stateOf(i == marked ? "s" : ""), names[i]));
    return page;
}

} // namespace

// Each test has a table of its own and builds its tree, filter or window anew for each row, so
// rows can be added or moved without setting up the ones around them.
class TestReaderRules : public QObject
{
    Q_OBJECT

private slots:
    void theEntryMarkedInTheOpenListIsTheUsers_data();
    void theEntryMarkedInTheOpenListIsTheUsers();
    void focusAndCaretReportsReachAReaderInOrder_data();
    void focusAndCaretReportsReachAReaderInOrder();
    void aRunHoldsItsOffset_data();
    void aRunHoldsItsOffset();
    void theWindowSaysWhatEachWidgetShows_data();
    void theWindowSaysWhatEachWidgetShows();
    void theWidgetsAreKnownFromTheCode_data();
    void theWidgetsAreKnownFromTheCode();
    void anAnnouncementWaitsForTheKeyboard_data();
    void anAnnouncementWaitsForTheKeyboard();
};

void TestReaderRules::theEntryMarkedInTheOpenListIsTheUsers_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<bool>("listItems");
    QTest::addColumn<QString>("entry");
    // "fe" is a list that is both open and focused, and entry 1, counted from 0, is United
    // Kingdom. The two rows further down that take away one of the letters expect no entry.
    QTest::newRow("open, the second marked") << QByteArray("fe") << 1 << QByteArray() << false << "United Kingdom";
    // Entries may have the role of a list item or of a menu item, and both must be recognised.
    QTest::newRow("open, entries as list items") << QByteArray("fe") << 2 << QByteArray() << true << "Canada";
    // A closed list still has its chosen entry marked, so the mark alone does not say that the
    // user is moving through the list.
    QTest::newRow("closed, with the focus") << QByteArray("f") << 1 << QByteArray() << false << QString();
    QTest::newRow("open without the focus") << QByteArray("e") << 1 << QByteArray() << false << QString();
    QTest::newRow("open, nothing marked") << QByteArray("fe") << -1 << QByteArray() << false << QString();
    // Only the group around the list is invisible. The list's own state is the same as in the
    // first row, so the nodes above it have to be looked at as well.
    QTest::newRow("in a hidden part of the page") << QByteArray("fe") << 1 << QByteArray("i") << false << QString();
}

void TestReaderRules::theEntryMarkedInTheOpenListIsTheUsers()
{
    QFETCH(QByteArray, list);
    QFETCH(int, marked);
    QFETCH(QByteArray, inside);
    QFETCH(bool, listItems);
    QFETCH(QString, entry);
    Tree tree;
    Node *page = pageWithList(tree, list, marked, inside, listItems ? QAccessible::ListItem : QAccessible::MenuItem);
    const QString found = openListEntry(page);
    // QString compares a null string equal to an empty one, so this line alone cannot tell the two
    // apart; the check after it can.
    QCOMPARE(found, entry);
    // No list open is no entry at all, not an entry with no name.
    QCOMPARE(found.isNull(), entry.isNull());
}

void TestReaderRules::focusAndCaretReportsReachAReaderInOrder_data()
{
    // Reports in the order the engine sends them, each "kind:node", and
    // which of them reach a reader. Nodes: "field" (focused, in the page),
    // "other" (another field in the page), "document" (the page itself, not
    // focused), "button" (a widget of the program's own, outside any page).
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QList<bool>>("reach");
    // The report about the document comes second and would take the reader off the field it has
    // just been told of. The document's own state is not focused, so it is held back.
    QTest::newRow("Tab into the page: the document after its field")
        << QStringList{"focus:field", "focus:document"} << QList<bool>{true, false};
    // The same caret report is refused the first time and passed the second. The node's state does
    // not change in between, so what decides is the focus report that came before.
    QTest::newRow("a field's caret before its focus, then after")
        << QStringList{"caret:other", "focus:other", "caret:other"} << QList<bool>{false, true, true};
    // A selection is treated as a caret is: it counts only in the field that has the focus.
    QTest::newRow("a selection in a field that has not the focus")
        << QStringList{"focus:field", "selection:other"} << QList<bool>{true, false};
    // The rule is for nodes inside a page. The button has no page above it, so its caret passes
    // although the last focus went to the field.
    QTest::newRow("the program's own caret whatever the page's focus")
        << QStringList{"focus:field", "caret:button"} << QList<bool>{true, true};
    // Only focus, caret and selection reports are judged. A changed name or value passes even for
    // a node without the focus.
    QTest::newRow("other reports pass as they came")
        << QStringList{"name:document", "value:other"} << QList<bool>{true, true};
}

void TestReaderRules::focusAndCaretReportsReachAReaderInOrder()
{
    QFETCH(QStringList, reports);
    QFETCH(QList<bool>, reach);
    // Reports name their nodes by id: Qt's accessibility cache takes each
    // node, and deletes it at the end.
    auto *page = new Node(QAccessible::WebDocument);
    // Puts a level between the page and its fields, so a field's page is not simply its parent.
    Node *form = page->add(new Node(QAccessible::Form));
    // The keys are the words used after the colon in the reports. Only the field starts out with
    // the focused flag.
    QHash<QString, QAccessibleInterface *> nodes = {
        {QStringLiteral("field"), form->add(new Node(QAccessible::EditableText, stateOf("f")))},
        {QStringLiteral("other"), form->add(new Node(QAccessible::EditableText))},
        {QStringLiteral("document"), page},
        {QStringLiteral("button"), new Node(QAccessible::Button)},
    };
    const QHash<QString, QAccessible::Event> kinds = {
        {QStringLiteral("focus"), QAccessible::Focus},
        {QStringLiteral("caret"), QAccessible::TextCaretMoved},
        {QStringLiteral("selection"), QAccessible::TextSelectionChanged},
        {QStringLiteral("name"), QAccessible::NameChanged},
        {QStringLiteral("value"), QAccessible::ValueChanged},
    };
    // The form is named by no report and so is missing from the table above. It is registered
    // separately, or nothing would ever delete it.
    QAccessible::registerAccessibleInterface(form);
    for (QAccessibleInterface *node : std::as_const(nodes))
        QAccessible::registerAccessibleInterface(node);
    EngineFocusFilter filter;
    QList<bool> reached;
    for (const QString &report : reports) {
        const QStringList parts = report.split(QLatin1Char(':'));
        // "caret:other" splits into the kind, "caret", and the node, "other". A word missing from
        // nodes would give a null node, so new rows must keep to the words in the two tables.
        QAccessibleEvent event(nodes.value(parts[1]), kinds.value(parts[0]));
        // The reports must be judged in their order, one at a time, because the answer for one can
        // depend on those before it.
        reached.append(EngineFocusFilter::passes(&event));
    }
    QCOMPARE(reached, reach);
}

void TestReaderRules::aRunHoldsItsOffset_data()
{
    // A text of ten characters; `marked` offsets carry attributes.
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The end is one past the last character, so a text of ten characters without marks is the run
    // from 0 to 10.
    QTest::newRow("a bare text is one run, from its start") << QList<int>{} << 0 << 0 << 10;
    QTest::newRow("a bare text is one run, from its middle") << QList<int>{} << 5 << 0 << 10;
    QTest::newRow("its last character is in the run") << QList<int>{} << 9 << 0 << 10;
    // With 3 and 7 marked, the run around 5 starts just after the 3, at 4, and ends at the 7,
    // which is not part of it.
    QTest::newRow("between two marked offsets") << QList<int>{3, 7} << 5 << 4 << 7;
    QTest::newRow("before the first marked") << QList<int>{3, 7} << 0 << 0 << 3;
    QTest::newRow("after the last marked, to the end") << QList<int>{3, 7} << 9 << 8 << 10;
    // The shortest run there can be: 4 and 6 are marked, so only the character at 5 is left, from
    // 5 to 6.
    QTest::newRow("hemmed in on both sides") << QList<int>{4, 6} << 5 << 5 << 6;
}

void TestReaderRules::aRunHoldsItsOffset()
{
    QFETCH(QList<int>, marked);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);
    // The function sees no text, only its length and a test that is true where an offset carries
    // no attributes. In each row the offset asked for is itself unmarked.
    const TextRun run = bareRunAround(offset, 10, [&marked](int at) { return !marked.contains(at); });
    QCOMPARE(run.start, start);
    QCOMPARE(run.end, end);
    // Holds for each row whatever its numbers, and catches a row whose expected run does not
    // contain its own offset.
    QVERIFY(run.start <= offset && offset < run.end);
}

void TestReaderRules::theWindowSaysWhatEachWidgetShows_data()
{
    // The first column is what the page reports and the second what the store's code holds. The
    // page's word counts only for widgets in the second.
    QTest::addColumn<QJsonArray>("widgets");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<bool>("givenUp");
    QTest::addColumn<bool>("plainLinks");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("complete");
    const auto w = [](const char *widget, const char *state) {
        return QJsonObject{{QStringLiteral("widget"), QLatin1String(widget)},
                           {QStringLiteral("state"), QLatin1String(state)}};
    };
    const QStringList both = {QStringLiteral("ebay"), QStringLiteral("amazon-US")};
    // The page reports Amazon first, yet the line begins with eBay: the order is that of the held
    // widgets, so the line does not change with which one loads first.
    QTest::newRow("all shown") << QJsonArray{w("amazon-US", "shown"), w("ebay", "shown")} << both << false << false
                               << "eBay: shown. Amazon (US): shown." << false << true;
    // An outcome other than shown sets missing. With the plain links on, each such widget's
    // sentence also says what the visitor sees in its place.
    QTest::newRow("one empty, plain links on")
        << QJsonArray{w("ebay", "unreachable"), w("amazon-CA", "empty")}
        << QStringList{QStringLiteral("ebay"), QStringLiteral("amazon-CA")} << false << true
        << "eBay: its host cannot be reached; the visitor sees the plain links. Amazon (CA): the service "
           "answered but showed nothing; the visitor sees the plain links."
        << true << true;
    // eBay has not reported yet, so it is left out of the line and the summary is not complete.
    // What is known to be missing is already said.
    QTest::newRow("one of two so far") << QJsonArray{w("amazon-US", "certificate")} << both << false << false
                                       << "Amazon (US): its host's certificate was refused." << true << false;
    // Read in order: the markup is no known state and is skipped, the next two are not held, and
    // "refused" is then eBay's first valid outcome. The "shown" after it comes too late to replace
    // it.
    QTest::newRow("the page's own words, unknown widgets and second outcomes are left out")
        << QJsonArray{w("ebay", "<b>hi</b>"), w("amazon-XX", "shown"), w("evil", "shown"), w("ebay", "refused"),
                      w("ebay", "shown")}
        << QStringList{QStringLiteral("ebay")} << false << false << "eBay: the service answered with an error."
        << true << true;
    QTest::newRow("outcomes of widgets the store does not hold are ignored")
        << QJsonArray{w("amazon-US", "shown"), w("amazon-GB", "shown"), w("amazon-CA", "shown"), w("ebay", "shown")}
        << QStringList{QStringLiteral("amazon-US")} << false << false << "Amazon (US): shown." << false << true;
    // "silent" is not accepted from the page, so eBay counts as not yet heard from: the line is
    // empty and the summary incomplete.
    QTest::newRow("the window's own word is not the page's")
        << QJsonArray{w("ebay", "silent")} << QStringList{QStringLiteral("ebay")} << false << false << QString()
        << false << false;
    // Giving up settles each held widget that has not reported. Amazon (US) is then missing, and
    // the summary is complete although only one outcome came in.
    QTest::newRow("given up: no answer in time") << QJsonArray{w("ebay", "shown")} << both << true << false
                                                 << "eBay: shown. Amazon (US): its host did not answer in time."
                                                 << true << true;
    QTest::newRow("nothing found yet") << QJsonArray{} << both << false << false << QString() << false << false;
    // With nothing held there is nothing to wait for, so the summary is complete at once and the
    // page's report of eBay is ignored.
    QTest::newRow("a store with no widgets, whatever the page says")
        << QJsonArray{w("ebay", "shown")} << QStringList{} << false << false << "This store has no widgets." << false
        << true;
}

void TestReaderRules::theWindowSaysWhatEachWidgetShows()
{
    QFETCH(QJsonArray, widgets);
    QFETCH(QStringList, held);
    QFETCH(bool, givenUp);
    QFETCH(bool, plainLinks);
    QFETCH(QString, line);
    QFETCH(bool, missing);
    QFETCH(bool, complete);
    const WidgetSummary summary =
        summariseWidgetStates(QJsonObject{{QStringLiteral("widgets"), widgets}}, held, givenUp, plainLinks);
    QCOMPARE(summary.line, line);
    QCOMPARE(summary.missing, missing);
    QCOMPARE(summary.complete, complete);
}

void TestReaderRules::theWidgetsAreKnownFromTheCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("held");
    // The two addresses differ, but they lead to one entry. Single quotes and a SRC in capitals
    // must be read as well, since the code is HTML, where both are allowed.
    QTest::newRow("eBay's two scripts are one widget")
        << QStringLiteral("<script src=\"https://adn.ebay.com/files/js/min/ebay_activeContent-min.js\"></script>"
                          "<script SRC='https://adn.ebay.com/cb?programId=1&amp;campid=2'></script>")
        << QStringList{QStringLiteral("ebay")};
    // Four sources give three entries, in the order the code has them and not sorted. This order
    // matters further on, as the summary's line follows the held list.
    QTest::newRow("Amazon's, in the code's order")
        << QStringLiteral("<script type=\"text/javascript\" src=\"https://ws-eu.amazon-adsystem.com/widgets/q?x\">"
                          "</script><script src=\"http://wms-eu.amazon-adsystem.com/20070822/GB/js/AmazonWidgets.js\">"
                          "</script><iframe src=\"https://rcm-ca.amazon.ca/e/cm?t=x\"></iframe>"
                          "<script src=\"http://wms-na.amazon-adsystem.com/20070822/US/js/AmazonWidgets.js\"></script>")
        << QStringList{QStringLiteral("amazon-GB"), QStringLiteral("amazon-CA"), QStringLiteral("amazon-US")};
    // There are no angle brackets or quotation marks in this text, so a search for ordinary tags
    // alone would miss the widget.
    QTest::newRow("in escape tokens, as it is posted")
        << QStringLiteral("-LllL--ScpT- src=-DddD-https://adn.ebay.com/cb?x-DddD--GggG--LllL-/-ScpT--GggG-")
        << QStringList{QStringLiteral("ebay")};
    // A widget's path is not enough by itself. Here the paths stand in plain text, in a frame
    // where a script's path does not belong, and inside a script's own code.
    QTest::newRow("words that only look like widgets")
        << QStringLiteral("<p>/20070822/US/js/AmazonWidgets.js</p><iframe src=\"x/cb?y\"></iframe>"
                          "<script>var s = '/e/cm?';</script>")
        << QStringList{};
}

void TestReaderRules::theWidgetsAreKnownFromTheCode()
{
    QFETCH(QString, code);
    QFETCH(QStringList, held);
    // Compares whole lists, so a wrong order or an entry found twice fails as much as a missing
    // one.
    QCOMPARE(widgetsOfCode(code), held);
}

void TestReaderRules::anAnnouncementWaitsForTheKeyboard_data()
{
    // Steps: "say X" (announce X), "back" (a window of the program gets the
    // keyboard), "away" (none has it: a dialog closed, or another program
    // took it). `told` is what the announcer sends a reader, in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("with the keyboard: at once") << QStringList{"back", "say Copied."} << QStringList{"Copied."};
    QTest::newRow("without it: not yet") << QStringList{"away", "say Saved."} << QStringList{};
    // The message is kept while the keyboard is away and told once it is back, not lost.
    QTest::newRow("held, then the keyboard comes back")
        << QStringList{"away", "say Saved.", "back"} << QStringList{"Saved."};
    // Only one message is held. "Saving." is out of date by the time it could be heard, so only
    // "Saved." is told.
    QTest::newRow("a newer message takes the held one's place")
        << QStringList{"away", "say Saving.", "say Saved.", "back"} << QStringList{"Saved."};
    // With the keyboard there is nothing to hold, so the second message does not replace the first
    // and both are told.
    QTest::newRow("one after another with the keyboard")
        << QStringList{"back", "say United States", "say Canada"} << QStringList{"United States", "Canada"};
}

void TestReaderRules::anAnnouncementWaitsForTheKeyboard()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, told);
    QWidget window;
    auto *announcer = new Announcer(&window);
    QStringList shown;
    // Records each message as it is told, so the comparison at the end covers the order and any
    // repeats too.
    connect(announcer, &Announcer::told, this, [&shown](const QString &message) { shown.append(message); });
    window.resize(200, 100);
    for (const QString &step : steps) {
        if (step == QLatin1String("back")) {
            window.show();
            window.activateWindow();
            // The window system hands over the keyboard in its own time. Without this wait the
            // next step could run while no window has it yet.
            QVERIFY(QTest::qWaitForWindowActive(&window));
        } else if (step == QLatin1String("away")) {
            window.hide();
            // Losing the keyboard is not immediate either. In a row that starts with "away" the
            // window was never shown, so hiding it changes nothing and the check holds from the
            // start.
            QTRY_VERIFY(!QGuiApplication::focusWindow());
        } else {
            // Cuts off the four characters of "say ", so "say Saved." announces "Saved.".
            announcer->announce(step.mid(4));
        }
    }
    // A held message goes out a moment after the keyboard is back; one
    // told at once, or not at all, is there or not as the last step ends.
    if (steps.constLast() == QLatin1String("back"))
        QTRY_COMPARE(shown, told);
    else
        QCOMPARE(shown, told);
}

// The windows of the last test need a QApplication, which this macro makes. No switches have to be
// set beforehand, so the test does without a main() of its own.
QTEST_MAIN(TestReaderRules)
#include "tst_readerrules.moc"
