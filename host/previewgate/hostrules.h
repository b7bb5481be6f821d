#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quendly {

// The switches the engine takes from QTWEBENGINE_CHROMIUM_FLAGS, split as
// it splits them: at blanks, but not inside double quotes, which it drops.
QStringList engineSwitchList(const QString &switches);
// Adds switches to those the engine reads as it starts, after any the user
// or a test set, which are kept.
void appendEngineSwitches(const QByteArray &switches);

// The host mapping the engine was given (--host-resolver-rules among its
// switches), which tests and diagnostics use to put stand-ins in place of
// real hosts. A name is judged by what the engine will connect to for it.
class HostRules
{
public:
    // The rules among `switches`, as QTWEBENGINE_CHROMIUM_FLAGS holds them.
    static HostRules fromEngineSwitches(const QString &switches);
    // The rules the engine of this process runs with, read once.
    static const HostRules &engine();

    struct Target
    {
        QString host; // empty: a rule has the name not found
        int port = -1; // -1: the port asked for
    };
    // Where the engine would connect for `host` (without its port): the host
    // itself when no rule maps it.
    Target target(const QString &host) const;
    QString map(const QString &host) const { return target(host).host; }

private:
    struct Rule
    {
        bool exclude = false;
        QString pattern;
        QString replacement;
        int port = -1;
    };
    QList<Rule> m_rules;
};

} // namespace quendly
