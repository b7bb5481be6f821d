#pragma once

// A widget host standing in over TLS, with a throw-away certificate that
// only a test's own browser may be told to accept.

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>

#include <functional>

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

class TlsStandIn
{
public:
    struct Reply
    {
        // 0: the connection is cut with no answer.
        int status = 200;
        QByteArray type = "text/javascript";
        QByteArray body;
    };
    // Answers each request by its path.
    using Answer = std::function<Reply(const QByteArray &path)>;

    // On a loopback port, any free one unless given.
    TlsStandIn(const ThrowAwayCertificate &certificate, Answer answer, quint16 port = 0);

    quint16 port() const;
    QString host() const;

private:
    QSslServer m_server;
    Answer m_answer;
};
