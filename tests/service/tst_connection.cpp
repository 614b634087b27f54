// One connection of the look-up service driven without sockets, threads or timers: a channel in
// memory stands for the socket, and the test says what time it is. Its phases (reading,
// answering, draining, closed), its deadline, the bounds on a head, on unread answers and on
// pipelined requests per turn.
#include "service/HttpConnection.h"

#include <QTest>

namespace {

class MemoryChannel : public HttpChannel {
public:
    QByteArray in;            // what the client sent and the connection has not read
    QByteArray out;           // what the connection wrote
    qint64 unread = 0;        // bytes the client leaves unread (bytesToWrite)
    bool halfClosed = false;
    bool goneAfterWrite = false;

    qint64 bytesAvailable() const override { return in.size(); }
    QByteArray read(qint64 maxBytes) override {
        const QByteArray taken = in.left(maxBytes);
        in.remove(0, taken.size());
        return taken;
    }
    void write(const QByteArray& bytes) override {
        out += bytes;
        m_gone = goneAfterWrite;
    }
    qint64 bytesToWrite() const override { return unread; }
    void shutdownWrite() override { halfClosed = true; }
    bool gone() const override { return m_gone; }

private:
    bool m_gone = false;
};

QByteArray request(const char* path, const char* extra = "") {
    return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

HttpResponse ok(const HttpRequestHead& head) {
    HttpResponse r;
    r.body = "{\"asked\":\"" + head.target + "\"}";
    return r;
}

int answers(const QByteArray& out) { return int(out.count("HTTP/1.1 200")); }

constexpr qint64 kStart = 1'000'000;

} // namespace

class TestHttpConnection : public QObject {
    Q_OBJECT
private slots:
    void keepAliveAnswersAndIdle();
    void trickledHeadIsAnsweredOnceWhole();
    void begunRequestTimesOutWith408();
    void idleConnectionClosesQuietly();
    void closeRequestDrainsThenCloses();
    void oversizedHeadIs431();
    void unreadAnswersHoldTheNext();
    void pipelinedRequestsTakeTurns();
    void goneWhileWritingIsClosed();
};

void TestHttpConnection::keepAliveAnswersAndIdle() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    QCOMPARE(c.phase(), HttpConnection::Phase::Reading);
    QCOMPARE(c.idleSince(), kStart);
    QCOMPARE(c.deadline(), kStart + 10000);
    ch.in = request("/v1/W1AW/json/t");
    QCOMPARE(c.pump(ok, kStart + 5), HttpConnection::Turn::Done);
    QCOMPARE(answers(ch.out), 1);
    QVERIFY(ch.out.contains("Connection: keep-alive") || !ch.out.contains("Connection: close"));
    QCOMPARE(c.phase(), HttpConnection::Phase::Reading);
    QCOMPARE(c.idleSince(), kStart + 5);
    QCOMPARE(c.deadline(), kStart + 5 + 10000);   // the next request has its own time
    QCOMPARE(c.answered(), qint64(1));
    QVERIFY(!ch.halfClosed);
}

void TestHttpConnection::trickledHeadIsAnsweredOnceWhole() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    const QByteArray r = request("/v1/K1ABC/json/t");
    for (qsizetype i = 0; i < r.size() - 1; ++i) {
        ch.in += r[i];
        c.pump(ok, kStart + i);
        QVERIFY(ch.out.isEmpty());
        if (i > 0)
            QCOMPARE(c.idleSince(), -1);   // a request is arriving
    }
    ch.in += r.back();
    c.pump(ok, kStart + 100);
    QCOMPARE(answers(ch.out), 1);
    QVERIFY(ch.out.contains("K1ABC"));
}

void TestHttpConnection::begunRequestTimesOutWith408() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    ch.in = "GET /v1/W1AW/json/t HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    c.pump(ok, kStart + 1);
    c.timedOut(kStart + 10000);
    QVERIFY(ch.out.startsWith("HTTP/1.1 408"));
    QCOMPARE(c.phase(), HttpConnection::Phase::Draining);
    QVERIFY(ch.halfClosed);
    QCOMPARE(c.deadline(), kStart + 10000 + HttpConnection::kClosingGraceMs);
    // What the client still sends is read and thrown away, never answered.
    ch.in = request("/v1/W1AW/json/t");
    c.pump(ok, kStart + 10001);
    QVERIFY(ch.in.isEmpty());
    QCOMPARE(answers(ch.out), 0);
    c.timedOut(kStart + 11000);
    QCOMPARE(c.phase(), HttpConnection::Phase::Closed);
}

void TestHttpConnection::idleConnectionClosesQuietly() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    c.timedOut(kStart + 10000);
    QVERIFY(ch.out.isEmpty());
    QCOMPARE(c.phase(), HttpConnection::Phase::Draining);
    QVERIFY(ch.halfClosed);
    QCOMPARE(c.idleSince(), -1);
}

void TestHttpConnection::closeRequestDrainsThenCloses() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    // A request that closes, then a pipelined one: the second is never read as a request.
    ch.in = request("/v1/W1AW/json/t", "Connection: close\r\n") + request("/v1/K1ABC/json/t");
    c.pump(ok, kStart);
    QCOMPARE(answers(ch.out), 1);
    QVERIFY(ch.out.contains("Connection: close"));
    QCOMPARE(c.phase(), HttpConnection::Phase::Draining);
    QVERIFY(!ch.out.contains("K1ABC"));
    QVERIFY(ch.halfClosed);
    // Our side closes only once the client took the answer.
    MemoryChannel slow;
    slow.unread = 100;
    HttpConnection d(slow, {}, kStart);
    slow.in = request("/v1/W1AW/json/t", "Connection: close\r\n");
    d.pump(ok, kStart);
    QVERIFY(!slow.halfClosed);
    slow.unread = 0;
    d.pump(ok, kStart + 1);
    QVERIFY(slow.halfClosed);
}

void TestHttpConnection::oversizedHeadIs431() {
    MemoryChannel ch;
    HttpConnection c(ch, {256, 10000}, kStart);
    ch.in = "GET /v1/W1AW/json/t HTTP/1.1\r\nX-Long: " + QByteArray(400, 'a') + "\r\n\r\n";
    c.pump(ok, kStart);
    QVERIFY(ch.out.startsWith("HTTP/1.1 431"));
    QCOMPARE(c.phase(), HttpConnection::Phase::Draining);
}

void TestHttpConnection::unreadAnswersHoldTheNext() {
    MemoryChannel ch;
    HttpConnection c(ch, {}, kStart);
    ch.unread = HttpConnection::kOutputBacklog + 1;
    ch.in = request("/v1/W1AW/json/t");
    QCOMPARE(c.pump(ok, kStart), HttpConnection::Turn::Done);
    QCOMPARE(c.phase(), HttpConnection::Phase::Answering);
    QVERIFY(ch.out.isEmpty());
    QVERIFY(!ch.in.isEmpty());   // not even read: the client's bytes wait in its socket
    ch.unread = 0;
    c.pump(ok, kStart + 1);
    QCOMPARE(answers(ch.out), 1);
    QCOMPARE(c.phase(), HttpConnection::Phase::Reading);
}

void TestHttpConnection::pipelinedRequestsTakeTurns() {
    MemoryChannel ch;
    // The read bound holds all forty requests at once.
    HttpConnection c(ch, {8192, 10000}, kStart);
    for (int i = 0; i < 40; ++i)
        ch.in += request("/v1/W1AW/json/t");
    QVERIFY(ch.in.size() < 8192);
    QCOMPARE(c.pump(ok, kStart), HttpConnection::Turn::Again);
    QCOMPARE(answers(ch.out), HttpConnection::kAnswersPerTurn);
    QCOMPARE(c.pump(ok, kStart + 1), HttpConnection::Turn::Done);
    QCOMPARE(answers(ch.out), 40);
    QCOMPARE(c.answered(), qint64(40));
    QCOMPARE(c.idleSince(), kStart + 1);
}

void TestHttpConnection::goneWhileWritingIsClosed() {
    MemoryChannel ch;
    ch.goneAfterWrite = true;
    HttpConnection c(ch, {}, kStart);
    ch.in = request("/v1/W1AW/json/t") + request("/v1/K1ABC/json/t");
    c.pump(ok, kStart);
    QCOMPARE(answers(ch.out), 1);
    QCOMPARE(c.phase(), HttpConnection::Phase::Closed);
    c.timedOut(kStart + 1);
    QCOMPARE(c.phase(), HttpConnection::Phase::Closed);
}

QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_connection.moc"
