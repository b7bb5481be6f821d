#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quendly {

// How the user's own browser is sent to a kept page without the page's
// address going where other users of the machine can read it: the browser
// is started on a small file that takes it on to the address, in a folder
// of the user's own that only the user may enter (mode 0700, under the
// runtime directory), itself readable by the user alone. Command lines and
// the environment of the programs started show the file's name only.
class BrowserDoors final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserDoors)

public:
    BrowserDoors() = default;
    // Every door still open is removed.
    ~BrowserDoors() override;

    // A door to `address`, as a file address; it is removed by close(), or
    // after `lifetime` if one is given. Nothing, with the reason in `why`,
    // when no private folder can be had or the file cannot be written.
    std::optional<QUrl> open(const QUrl &address, std::chrono::milliseconds lifetime, QString *why);
    void close(const QUrl &door);

    // The folder the doors are made in, made if need be; empty, with the
    // reason in `why`, when it is not the user's alone and cannot be made so.
    static QString folder(QString *why);

private:
    QSet<QString> m_open;
};

} // namespace quendly
