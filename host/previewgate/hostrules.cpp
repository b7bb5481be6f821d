/*
 * Turns the engine's switch string into host mapping rules and answers, for one host, which host
 * and port they lead to. fromEngineSwitches() does the parsing, with engineSwitchList() for the
 * quotes and bareHost() for each host, and target() reads the result without changing it. engine()
 * parses the environment variable at its first call and keeps that result, so
 * appendEngineSwitches() has to run earlier for its switches to count there.
 */
#include "hostrules.h"

#include <QRegularExpression>

namespace quendly {
namespace {

// A host, with no port and no IPv6 brackets; its port, if it names one.
QString bareHost(QString host, int *port = nullptr)
{
    QString portText;
    if (host.startsWith(QLatin1Char('['))) {
        // "[::1]:8080" has its closing bracket at 4, which gives "::1" and the port text "8080";
        // with no closing bracket, all after the first one is the host.
        const qsizetype end = host.indexOf(QLatin1Char(']'));
        if (end >= 0 && host.mid(end + 1).startsWith(QLatin1Char(':')))
            portText = host.mid(end + 2);
        host = end < 0 ? host.mid(1) : host.mid(1, end - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        // One colon is a port; more are an IPv6 address without brackets.
        portText = host.mid(host.indexOf(QLatin1Char(':')) + 1);
        host.truncate(host.indexOf(QLatin1Char(':')));
    }
    if (port) {
        bool ok = false;
        // Without a port the text is empty and toInt() fails, so the result is -1, as it is for 0
        // or 65536.
        const int value = portText.toInt(&ok);
        *port = ok && value > 0 && value < 65536 ? value : -1;
    }
    return host;
}

bool matches(const QString &pattern, const QString &host)
{
    // fromWildcard() anchors the pattern, so it has to cover the whole host: "*.test" matches
    // "a.test" but not "a.test.org".
    return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive)
        .match(host)
        .hasMatch();
}

} // namespace

QStringList engineSwitchList(const QString &switches)
{
    QStringList list;
    QString item;
    // started tells an empty quoted item, which is kept, from a run of blanks, which adds nothing.
    bool quoted = false, started = false;
    for (const QChar c : switches) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            started = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (started)
                list.append(item);
            item.clear();
            started = false;
        } else {
            item += c;
            started = true;
        }
    }
    if (started)
        list.append(item);
    return list;
}

void appendEngineSwitches(const QByteArray &switches)
{
    if (switches.isEmpty())
        return;
    const QByteArray set = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", set.isEmpty() ? switches : set + ' ' + switches);
}

HostRules HostRules::fromEngineSwitches(const QString &switches)
{
    static const QLatin1String key("--host-resolver-rules=");
    HostRules rules;
    for (const QString &item : engineSwitchList(switches)) {
        if (!item.startsWith(key))
            continue;
        // Like the engine, the last time the switch is given counts.
        rules.m_rules.clear();
        for (const QString &text : item.mid(key.size()).split(QLatin1Char(','))) {
            const QStringList words = text.simplified().split(QLatin1Char(' '));
            if (words.size() == 3 && words[0].compare(QLatin1String("MAP"), Qt::CaseInsensitive) == 0) {
                // Only the replacement's port is kept; bareHost() writes it into the rule on the
                // next line.
                Rule rule{false, bareHost(words[1]), {}, -1};
                rule.replacement = bareHost(words[2], &rule.port);
                rules.m_rules.append(rule);
            }
            else if (words.size() == 2 && words[0].compare(QLatin1String("EXCLUDE"), Qt::CaseInsensitive) == 0)
                rules.m_rules.append({true, bareHost(words[1]), {}});
        }
    }
    return rules;
}

const HostRules &HostRules::engine()
{
    static const HostRules rules = fromEngineSwitches(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
    return rules;
}

HostRules::Target HostRules::target(const QString &host) const
{
    // As the engine does: the first mapping that matches, unless any
    // exclusion matches, wherever it stands.
    for (const Rule &rule : m_rules) {
        // With "MAP * b.test, EXCLUDE a.test", a.test stays itself although the mapping stands
        // first.
        if (rule.exclude && matches(rule.pattern, host))
            return {host, -1};
    }
    for (const Rule &rule : m_rules) {
        if (!rule.exclude && matches(rule.pattern, host))
            return rule.replacement == QLatin1String("~NOTFOUND") ? Target{} : Target{rule.replacement, rule.port};
    }
    return {host, -1};
}

} // namespace quendly
