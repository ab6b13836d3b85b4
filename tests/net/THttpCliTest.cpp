// The HTTP client against a local HTTPS server whose certificates come from
// a test authority: a document arrives only from a server whose certificate
// a trusted authority issued for the address asked for. And plain HTTP is
// refused from any address but this machine's own.
#include "net/THttpCli.h"
#include "support/EventLoop.h"
#include "support/MiniHttpServer.h"

#include <QBuffer>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Valid until 2126.
const char* const authorityPem = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAUGgAwIBAgIUeLJu8r6VS8pkgciy7oXAEXelQN8wCgYIKoZIzj0EAwIw
GjEYMBYGA1UEAwwPQ2xpbW9yYSBUZXN0IENBMCAXDTI2MTIwODEyNTQxMVoYDzIx
MjYxMTE0MTI1NDExWjAaMRgwFgYDVQQDDA9DbGltb3JhIFRlc3QgQ0EwWTATBgcq
hkjOPQIBBggqhkjOPQMBBwNCAAT0IDjGbcH8DaQ5q2PufZrYc7QvdojKCEfOfVEO
Wt9FSE/VxSbCkyXOnPHtrOpQKnAiZ1i70qVWGFgLdvnR9N0Mo2MwYTAdBgNVHQ4E
FgQUJjrkuTcvpz3yD9VDCDjh1lEijYIwHwYDVR0jBBgwFoAUJjrkuTcvpz3yD9VD
CDjh1lEijYIwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCAgQwCgYIKoZI
zj0EAwIDRwAwRAIgUb/FHdkMAL30i6eNFImJF6IL2oaJAaYC7mIH/aGNejUCIHiA
ch3SGoX7aOmlLVZbVlfeC+Qrnffefiny9+AmP3iy
-----END CERTIFICATE-----)";
// Issued by the authority for the address 127.0.0.1.
const char* const loopbackPem = R"(-----BEGIN CERTIFICATE-----
MIIBpDCCAUugAwIBAgIUZkrX12H4XXxjv7VAjj6bNXf0scAwCgYIKoZIzj0EAwIw
GjEYMBYGA1UEAwwPQ2xpbW9yYSBUZXN0IENBMCAXDTI2MTIwODEyNTQxMVoYDzIx
MjYxMTE0MTI1NDExWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIB
BggqhkjOPQMBBwNCAASJcj32cfFBB7sg9NjFUZXrBmJ/Jh7Shs5j7bbbKtmu+5p5
yRJ3z6DRp90yBu2l3zi5tuigP+Fc4JvRbCd3/vb/o3MwcTAPBgNVHREECDAGhwR/
AAABMAkGA1UdEwQCMAAwEwYDVR0lBAwwCgYIKwYBBQUHAwEwHQYDVR0OBBYEFJXg
o5+wUyVvV6lF5TVsJzXyrZ1vMB8GA1UdIwQYMBaAFCY65Lk3L6c98g/VQwg44dZR
Io2CMAoGCCqGSM49BAMCA0cAMEQCIALD4Dmt1NoPrN43+oIq9XEiqUN4EG1aaIvL
H9fugUjNAiAwdN9EvCXLAp3RpiqEGQg121JzF2Oduti52fVMQbJ72Q==
-----END CERTIFICATE-----)";
// Issued by the authority for the name elsewhere.invalid only.
const char* const elsewherePem = R"(-----BEGIN CERTIFICATE-----
MIIBsjCCAVmgAwIBAgIUZkrX12H4XXxjv7VAjj6bNXf0scEwCgYIKoZIzj0EAwIw
GjEYMBYGA1UEAwwPQ2xpbW9yYSBUZXN0IENBMCAXDTI2MTIwODEyNTQxMVoYDzIx
MjYxMTE0MTI1NDExWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIB
BggqhkjOPQMBBwNCAASJcj32cfFBB7sg9NjFUZXrBmJ/Jh7Shs5j7bbbKtmu+5p5
yRJ3z6DRp90yBu2l3zi5tuigP+Fc4JvRbCd3/vb/o4GAMH4wHAYDVR0RBBUwE4IR
ZWxzZXdoZXJlLmludmFsaWQwCQYDVR0TBAIwADATBgNVHSUEDDAKBggrBgEFBQcD
ATAdBgNVHQ4EFgQUleCjn7BTJW9XqUXlNWwnNfKtnW8wHwYDVR0jBBgwFoAUJjrk
uTcvpz3yD9VDCDjh1lEijYIwCgYIKoZIzj0EAwIDRwAwRAIgemiH9zLg+xtlTVbT
XwJWmdPfVBDlkx4DNcE9PCU6QZYCIAyg+rL524AwNb6l5P5dIG1g5psN7eFREm+E
LlK/t+Zn
-----END CERTIFICATE-----)";
const char* const serverKeyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg2WiRj3VLtzDIYW6e
vWs6toXpUukNuuqp4lu0k80j8YmhRANCAASJcj32cfFBB7sg9NjFUZXrBmJ/Jh7S
hs5j7bbbKtmu+5p5yRJ3z6DRp90yBu2l3zi5tuigP+Fc4JvRbCd3/vb/
-----END PRIVATE KEY-----)";

// Answers every GET with one small document over TLS.
class MiniHttpsServer {
public:
    explicit MiniHttpsServer(const char* certificatePem) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificatePem));
        tls.setPrivateKey(QSslKey(QByteArray(serverKeyPem), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.0 200 OK\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const {
        return QStringLiteral("https://127.0.0.1:%1/setup.exe").arg(m_server.serverPort());
    }

    QByteArray body = "the installer";

private:
    QSslServer m_server;
    QByteArray m_request;
};

struct Outcome {
    bool done = false;
    bool ok = false;
    QByteArray received;
};

Outcome fetch(THttpCli& http, const QString& url) {
    Outcome outcome;
    QBuffer sink(&outcome.received);
    sink.open(QIODevice::WriteOnly);
    http.setURL(url);
    http.setRcvdStream(&sink);
    http.OnRequestDone = [&](THttpCli*, bool ok, int, const QString&) {
        outcome.done = true;
        outcome.ok = ok;
    };
    http.get();
    waitUntil([&] { return outcome.done; }, 10000);
    http.OnRequestDone = nullptr;
    return outcome;
}

} // namespace

TEST(HttpsDownload, OnlyACertificateTrustedForTheAddressAskedForIsAccepted) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend for the test server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString authority = dir.filePath("authority.pem");
    {
        QFile f(authority);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(authorityPem);
    }
    const struct {
        const char* what;
        const char* certificate;
        bool trustAuthority;
        bool accepted;
    } cases[] = {
        {"issued for this address by a trusted authority", loopbackPem, true, true},
        {"issued for another host name", elsewherePem, true, false},
        {"issued by an authority the system does not trust", loopbackPem, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MiniHttpsServer server(c.certificate);
        THttpCli http;
        if (c.trustAuthority)
            http.setCaFile(authority);
        const Outcome outcome = fetch(http, server.url());
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.ok, c.accepted);
        EXPECT_EQ(outcome.received, c.accepted ? server.body : QByteArray());
    }
}

TEST(HttpsDownload, PlainHttpFromAnotherAddressIsRefusedBeforeItsBody) {
    // This machine's own address on a network interface stands in for
    // another host: the connection is made, but not over loopback.
    QString address;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            address = a.toString();
    if (address.isEmpty())
        GTEST_SKIP() << "no network address besides loopback";
    MiniHttpServer server;
    server.reply.body = "not to be trusted";
    THttpCli http;
    const QString url = server.url("/setup.exe").replace("127.0.0.1", address);
    const Outcome outcome = fetch(http, url);
    ASSERT_TRUE(outcome.done);
    if (!http.plainHttpRefused() && server.requests.isEmpty())
        GTEST_SKIP() << "the test server cannot be reached at " << address.toStdString();
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(http.plainHttpRefused());
    EXPECT_TRUE(outcome.received.isEmpty());

    // The same server over loopback is fine.
    const Outcome local = fetch(http, server.url("/setup.exe"));
    EXPECT_TRUE(local.ok);
    EXPECT_EQ(local.received, "not to be trusted");
}
