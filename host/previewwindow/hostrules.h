#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quendly {

// The switches the engine takes from QTWEBENGINE_CHROMIUM_FLAGS, split as
// it splits them: at blanks, but not inside double quotes, which it drops.
QStringList engineSwitchList(const QString &switches);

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

    // The host the engine connects to for `host` (without its port): the
    // host itself when no rule maps it, or an empty string for a rule that
    // has it not found.
    QString map(const QString &host) const;

private:
    struct Rule
    {
        bool exclude = false;
        QString pattern;
        QString replacement;
    };
    QList<Rule> m_rules;
};

} // namespace quendly
