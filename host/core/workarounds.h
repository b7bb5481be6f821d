#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVersionNumber>

#include <initializer_list>

namespace quendly {

// Every place where the program works round the engine or the platform
// instead of using it as documented, in one table, so that each can be
// switched off, checked on a newer engine and retired.
//
// QUENDLY_WORKAROUNDS_OFF=id,id (read once, at the first question) turns
// the named ones off for a run: the program then does what it would do
// without them. Each engine fault has a canary in the test suite that runs
// with its workaround off and expects the fault; a canary that starts
// failing on a newer engine says that its workaround can go.
enum class WorkaroundKind {
    // Answers a fault of the engine or the platform; a canary shows the fault.
    EngineFault,
    // Answers no fault: it gives the page or the desktop what it was made
    // for (an old browser's API, a font, a setting the engine leaves off).
    // It stays as long as the page does; there is nothing to outgrow.
    Shim,
};

struct Workaround
{
    const char *id;
    WorkaroundKind kind;
    // The code that holds it.
    const char *where;
    // The fault it answers: the upstream report, or "unreported" and the
    // smallest reproduction; for a shim, what it stands in for.
    const char *answers;
    // The engine version on which the fault was last seen.
    const char *checkedOn;
};

// The table, in no particular order.
const std::initializer_list<Workaround> &workarounds();
// The entry named `id`, or null.
const Workaround *workaround(const char *id);

// Whether the workaround `id` is on in this run. An id the table does not
// hold is a programming error (asserted); it is on.
bool workaroundOn(const char *id);

// The ids a QUENDLY_WORKAROUNDS_OFF value names: comma-separated, blanks
// around each ignored. `unknown` gets the names the table does not hold.
QSet<QByteArray> workaroundsSwitchedOff(const QByteArray &value, QStringList *unknown = nullptr);

// Whether an engine fault's workaround, last checked on `checkedOn`, is due
// to be checked again on the engine `running`: a newer engine may have
// mended the fault, and only its canary can say.
bool workaroundDueForCheck(const Workaround &entry, const QVersionNumber &running);

// Logs once, at the start of a run, the workarounds switched off, the names
// that were not understood, and, on an engine newer than a fault was checked
// on, that the canaries should be run.
void reportWorkarounds(const QVersionNumber &running);

} // namespace quendly
