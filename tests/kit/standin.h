#pragma once

// A web server standing in for another on this machine: a preview host, a
// widget host over TLS, a local service a preview must not reach. Each
// answers every request as its script says and keeps a log of what it got.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>
#include <memory>

// A certificate made for the run, which only a test's own browser may be
// told to accept.
struct ThrowAwayCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // Made by openssl in `folder`, for a day; null certificate when openssl
    // is missing or fails.
    static ThrowAwayCertificate make(const QString &folder, const QString &name);
    // The hash of its public key, as Chromium's --ignore-certificate-errors-spki-list
    // takes it: that switch accepts this certificate and refuses every other
    // one the engine would refuse.
    QByteArray publicKeyHash() const;
};

class StandIn
{
public:
    struct Request
    {
        QByteArray method, path;
        // The request line and the headers, as sent.
        QByteArray head;
        QByteArray body;

        // A header's value, by its name in any case; empty when absent.
        QByteArray header(const QByteArray &name) const;
    };
    struct Reply
    {
        // 0: the connection is cut with no answer, as a blocker ends one.
        int status = 200;
        QByteArray type = "text/html";
        QByteArray body;
        // More header lines, each ending in CR LF.
        QByteArray headers;
        // Written as it stands in place of an answer, and the connection
        // kept open (a protocol switch, say).
        QByteArray raw;
    };
    using Script = std::function<Reply(const Request &request)>;

    struct Options
    {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        // Any free one unless given.
        quint16 port = 0;
        // With one, the stand-in speaks TLS only.
        const ThrowAwayCertificate *tls = nullptr;
    };

    explicit StandIn(Script script);
    StandIn(Script script, const Options &options);
    // Answers every request with one page.
    explicit StandIn(const QByteArray &page, const QByteArray &headers = {});
    ~StandIn();

    // A script that answers every request with one page.
    static Script page(const QByteArray &page, const QByteArray &headers = {});

    quint16 port() const;
    // "127.0.0.1:PORT"
    QString host() const;

    // Every request it has read, in order; what it was sent, whole.
    QList<Request> requests() const;
    QList<QByteArray> requestLines() const;
    QByteArray received() const;
    // Sends a request of its own and waits until it has been read: whatever
    // reached the stand-in before it has been read by then too. Its own
    // request is left out of the log.
    void awaitEarlierRequests();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
