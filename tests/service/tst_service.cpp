// The look-up service: the request head reader and the answers without sockets (tables of
// cases), then the service itself on the fixture databases over 127.0.0.1 — the records in the
// common layout, keep-alive and pipelining, HEAD, the error answers and hostile paths, loopback
// only, the connection and time bounds, a port in use, and a database swapped in while it runs.
#include "core/Database.h"
#include "core/Services.h"
#include "lookup/CallLookup.h"
#include "service/HttpRequest.h"
#include "service/LookupRoutes.h"
#include "service/LookupService.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestClasses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

namespace {

// One reply as the tests see it: the status number from the status line, the head without its
// blank line, and a body of Content-Length bytes.
struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false; // the service closed the connection after it
};

// Reads one answer from the socket (no body after a HEAD).
Answer readAnswer(QTcpSocket& s, bool headOnly = false, int waitMs = 5000) {
    // Starts from bytes an earlier call read past its own answer, kept in a dynamic property on
    // the socket, so pipelined answers that arrive in one read are split correctly. The property
    // is cleared now and set again at the end.
    Answer a;
    QByteArray buffer = s.property("pending").toByteArray();
    s.setProperty("pending", QByteArray());
    qsizetype end = -1;
    QElapsedTimer clock;
    clock.start();
    // Waits only when the socket has nothing buffered, using what is left of waitMs, at least 1
    // ms, so a spent budget still polls once. It returns false when the wait brought no new bytes.
    auto more = [&] {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(std::max<qint64>(1, waitMs - clock.elapsed())))
            return false;
        buffer += s.readAll();
        return true;
    };
    // Reads until a blank line ends the head. On timeout the Answer comes back with status 0,
    // which fails any status comparison.
    while ((end = buffer.indexOf("\r\n\r\n")) < 0)
        if (!more())
            return a;
    a.head = buffer.left(end);
    // "HTTP/1.1 " is nine bytes, so the three status digits start at offset 9: "HTTP/1.1 431 ..."
    // gives 431.
    a.status = a.head.mid(9, 3).toInt();
    qsizetype length = 0;
    // The header name is matched in any case, and 15 is the length of "content-length:", so
    // "Content-Length: 7" gives 7. Without the header the body is taken as empty.
    for (const QByteArray& line : a.head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // A HEAD answer announces the length GET would send but carries no body, so no body is
    // awaited.
    if (headOnly)
        length = 0;
    // Waits for the whole body; if the data stops short, the body holds what did arrive.
    while (buffer.size() < end + 4 + length)
        if (!more())
            break;
    a.body = buffer.mid(end + 4, length);
    // Bytes of a next answer already read go back for the next call.
    const QByteArray rest = buffer.mid(end + 4 + length);
    s.setProperty("pending", rest);
    return a;
}

// True when the service has closed the connection within waitMs; a socket that is already
// unconnected counts at once. A short wait with an expected false shows a connection stays open.
bool closedByPeer(QTcpSocket& s, int waitMs) {
    if (s.state() == QAbstractSocket::UnconnectedState)
        return true;
    s.waitForDisconnected(waitMs);
    return s.state() == QAbstractSocket::UnconnectedState;
}

// Digs hamdb.callsign out of a JSON answer. Any missing level gives an empty object, so a later
// comparison fails instead of crashing.
QJsonObject callsignOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("hamdb")).toObject().value(QStringLiteral("callsign")).toObject();
}

// Builds a parsed head directly, without the parser. A null host means no Host field (hostFields
// 0). QByteArray("") is empty but not null, so the "empty" Host row still counts as one field.
HttpRequestHead getHead(const QByteArray& target, const QByteArray& method = "GET", const QByteArray& host = {}) {
    HttpRequestHead h;
    h.method = method;
    h.target = target;
    if (!host.isNull()) {
        h.host = host;
        h.hostFields = 1;
    }
    return h;
}

} // namespace

// Runs the head parser and the request answering as plain functions over QTest data tables, with a
// lambda as the look-up that records each call it is asked for. No socket is involved.
class TestServiceProtocol : public QObject {
    Q_OBJECT
private slots:
    void requestHeads_data();
    void requestHeads();
    void answers_data();
    void answers();
    void responseBytesForHead();
    void hostHeaders_data();
    void hostHeaders();
    void namesCasedForEveryLetter_data();
    void namesCasedForEveryLetter();
};

// Each row gives raw bytes and the parse outcome: the state, the status for a failure, and for a
// complete head its target, keep-alive and whether a body follows.
void TestServiceProtocol::requestHeads_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");      // ParsedHead::State
    QTest::addColumn<int>("status");     // when Failed
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<bool>("hasBody");
    const int C = ParsedHead::Complete, I = ParsedHead::Incomplete, F = ParsedHead::Failed;
    QTest::newRow("HTTP/1.1 stays open") << QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n") << C << 0 << QByteArray("/health") << true << false;
    // HTTP/1.0 closes unless Keep-Alive is asked for. HTTP/1.1 stays open unless close is among
    // the Connection options, matched in any case.
    QTest::newRow("HTTP/1.0 closes") << QByteArray("GET /a HTTP/1.0\r\n\r\n") << C << 0 << QByteArray("/a") << false << false;
    QTest::newRow("HTTP/1.0 asking keep-alive") << QByteArray("GET /a HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << C << 0
                                                << QByteArray("/a") << true << false;
    QTest::newRow("close among options") << QByteArray("GET /a HTTP/1.1\r\nconnection: TE, close\r\n\r\n") << C << 0 << QByteArray("/a")
                                         << false << false;
    // Empty lines before the request line are skipped, and a bare LF ends a line just as CRLF
    // does.
    QTest::newRow("bare LF line ends, empty lines before") << QByteArray("\r\n\nGET /a HTTP/1.1\nHost: x\n\n") << C << 0 << QByteArray("/a")
                                                          << true << false;
    // Incomplete until the blank line arrives; the caller keeps reading and parses again.
    QTest::newRow("no blank line yet") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n") << I << 0 << QByteArray() << false << false;
    QTest::newRow("nothing yet") << QByteArray() << I << 0 << QByteArray() << false << false;
    // A 431 does not wait for the blank line: 9000 bytes without one already exceed the 8192-byte
    // limit used below.
    QTest::newRow("head beyond the limit") << QByteArray("GET /a HTTP/1.1\r\nX: " + QByteArray(9000, 'a')) << F << 431 << QByteArray()
                                           << false << false;
    // The limit counts the whole head, its blank line included.
    auto padded = [](qsizetype total, const QByteArray& eol) {
        const QByteArray start = "GET /a HTTP/1.1" + eol + "X: ";
        // Pads an X header so the whole head is exactly total bytes. With CRLF the start is 20
        // bytes, so 8168 x's plus two CRLFs make 8192.
        return start + QByteArray(total - start.size() - 2 * eol.size(), 'x') + eol + eol;
    };
    // At exactly the limit the head is accepted, and one byte more is 431, with either line end.
    QTest::newRow("exactly the limit") << padded(8192, "\r\n") << C << 0 << QByteArray("/a") << true << false;
    QTest::newRow("exactly the limit, LF") << padded(8192, "\n") << C << 0 << QByteArray("/a") << true << false;
    QTest::newRow("a byte beyond") << padded(8193, "\r\n") << F << 431 << QByteArray() << false << false;
    QTest::newRow("a byte beyond, LF") << padded(8193, "\n") << F << 431 << QByteArray() << false << false;
    // Blank lines before the request line count toward the limit too, so endless line ends cannot
    // keep the reader waiting.
    QTest::newRow("blank lines alone beyond the limit") << QByteArray(9000, '\n') << F << 431 << QByteArray() << false << false;
    // hasBody marks a request that carries a body, and consumed stops right after the head,
    // leaving "hello" unread.
    QTest::newRow("a body announced") << QByteArray("GET /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << C << 0 << QByteArray("/a") << true
                                      << true;
    QTest::newRow("zero length is no body") << QByteArray("GET /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << C << 0 << QByteArray("/a")
                                            << true << false;
    // Chunked transfer counts as a body even without a length.
    QTest::newRow("chunked") << QByteArray("GET /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << C << 0 << QByteArray("/a") << true
                             << true;
    // Two Content-Length fields are a 400 even when they agree, and so is one that is not a plain
    // non-negative number.
    QTest::newRow("two lengths") << QByteArray("GET /a HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n") << F << 400
                                 << QByteArray() << false << false;
    QTest::newRow("length not a number") << QByteArray("GET /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << F << 400 << QByteArray() << false
                                         << false;
    // Only HTTP/1.x is served: 2.0 gives 505, while a lower-case or missing version is malformed
    // and gives 400.
    QTest::newRow("HTTP/2.0") << QByteArray("GET /a HTTP/2.0\r\n\r\n") << F << 505 << QByteArray() << false << false;
    QTest::newRow("lower-case version") << QByteArray("GET /a http/1.1\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("no version") << QByteArray("GET /a\r\n\r\n") << F << 400 << QByteArray() << false << false;
    // The request line must be method, one space, target, one space, version; a double space or a
    // blank inside the target breaks that pattern.
    QTest::newRow("two blanks") << QByteArray("GET  /a HTTP/1.1\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("blank in target") << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << F << 400 << QByteArray() << false << false;
    // Control bytes in the target or a header value, folded continuation lines, a blank before the
    // colon, a header line without a colon, and a CR not followed by LF are each a 400.
    QTest::newRow("control byte in target") << QByteArray("GET /a\x01 HTTP/1.1\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("NUL in a header") << QByteArray("GET /a HTTP/1.1\r\nX: a") + '\0' + QByteArray("b\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("folded header") << QByteArray("GET /a HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("blank before colon") << QByteArray("GET /a HTTP/1.1\r\nHost : x\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("no colon") << QByteArray("GET /a HTTP/1.1\r\nHost\r\n\r\n") << F << 400 << QByteArray() << false << false;
    QTest::newRow("bare CR") << QByteArray("GET /a HTTP/1.1\r\nX: a\rb\r\n\r\n") << F << 400 << QByteArray() << false << false;
}

void TestServiceProtocol::requestHeads() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, target);
    QFETCH(bool, keepAlive);
    QFETCH(bool, hasBody);
    // 8192 is the limit the padded rows are built around.
    const ParsedHead p = parseRequestHead(bytes, 8192);
    QCOMPARE(int(p.state), state);
    // status only means something for a failed parse, and the head's fields only for a complete
    // one.
    if (state == ParsedHead::Failed)
        QCOMPARE(p.status, status);
    if (state != ParsedHead::Complete)
        return;
    QCOMPARE(p.head.target, target);
    QCOMPARE(p.head.keepAlive, keepAlive);
    QCOMPARE(p.head.hasBody, hasBody);
    // consumed points just past the blank line, so what is left is "hello" for the body row and
    // nothing for every other complete row.
    QCOMPARE(bytes.mid(p.consumed), hasBody && bytes.endsWith("hello") ? QByteArray("hello") : QByteArray());
}

// Each row gives the method, target and expected status, plus the call the look-up must be asked
// for; an empty call means the look-up must not be called at all.
void TestServiceProtocol::answers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("asked");   // the call the look-up was asked for; empty: never asked
    QTest::newRow("health") << QByteArray("GET") << QByteArray("/health") << 200 << "";
    // The call is upper-cased before the look-up: k7abc is asked for as K7ABC.
    QTest::newRow("JSON, lower case") << QByteArray("GET") << QByteArray("/v1/k7abc/json/mylogger") << 200 << "K7ABC";
    QTest::newRow("XML") << QByteArray("GET") << QByteArray("/v1/K7ABC/xml/mylogger") << 200 << "K7ABC";
    QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray("/v1/K7ABC/json/x") << 200 << "K7ABC";
    // A slash inside the call, literal or encoded as %2F, is part of the call; the format is found
    // after it, not at the second path segment.
    QTest::newRow("a portable call with a slash") << QByteArray("GET") << QByteArray("/v1/VE3/K7ABC/json/x") << 200 << "VE3/K7ABC";
    QTest::newRow("an encoded slash") << QByteArray("GET") << QByteArray("/v1/K7ABC%2FP/json/x") << 200 << "K7ABC/P";
    // The query string is dropped before routing.
    QTest::newRow("a query is ignored") << QByteArray("GET") << QByteArray("/v1/K7ABC/json/x?key=1") << 200 << "K7ABC";
    // Only GET, HEAD and OPTIONS are served, with the method compared case-sensitively; any other
    // method gets 405.
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("/v1/K7ABC/json/x") << 405 << "";
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray("/health") << 405 << "";
    QTest::newRow("lower-case get is another method") << QByteArray("get") << QByteArray("/health") << 405 << "";
    // A text that cannot be a call sign is no such call (200, "NOT_FOUND"), never looked up.
    QTest::newRow("climbing path") << QByteArray("GET") << QByteArray("/v1/../../etc/passwd/json/x") << 200 << "";
    QTest::newRow("encoded climb") << QByteArray("GET") << QByteArray("/v1/%2e%2e%2f%2e%2e/json/x") << 200 << "";
    QTest::newRow("NUL") << QByteArray("GET") << QByteArray("/v1/K7%00ABC/json/x") << 200 << "";
    QTest::newRow("wildcard %") << QByteArray("GET") << QByteArray("/v1/K7%25/json/x") << 200 << "";
    QTest::newRow("wildcard _") << QByteArray("GET") << QByteArray("/v1/K7AB_/json/x") << 200 << "";
    QTest::newRow("wildcard *") << QByteArray("GET") << QByteArray("/v1/K7*/json/x") << 200 << "";
    // Texts of one, two or eleven characters are treated as no call and never looked up.
    QTest::newRow("one letter") << QByteArray("GET") << QByteArray("/v1/A/json/x") << 200 << "";
    QTest::newRow("two characters") << QByteArray("GET") << QByteArray("/v1/K7/json/x") << 200 << "";
    QTest::newRow("eleven characters") << QByteArray("GET") << QByteArray("/v1/K7ABCDEFGHI/json/x") << 200 << "";
    // One station-number suffix is accepted (K7ABC-9 below); two suffixes are not.
    QTest::newRow("two station numbers") << QByteArray("GET") << QByteArray("/v1/W1AW-99-9/json/x") << 200 << "";
    QTest::newRow("100 KB call") << QByteArray("GET") << QByteArray("/v1/" + QByteArray(100 * 1024, 'A') + "/json/x") << 200 << "";
    // After decoding, a letter outside ASCII makes the text no call.
    QTest::newRow("a letter outside ASCII") << QByteArray("GET") << QByteArray("/v1/K7%C3%84BC/json/x") << 200 << "";
    QTest::newRow("no call") << QByteArray("GET") << QByteArray("/v1//json/x") << 200 << "";
    QTest::newRow("non-call, XML") << QByteArray("GET") << QByteArray("/v1/A/xml/x") << 200 << "";
    // Formats: json and xml in any case; another is a 400 naming them.
    QTest::newRow("unknown format") << QByteArray("GET") << QByteArray("/v1/K7ABC/yaml/x") << 400 << "";
    QTest::newRow("csv") << QByteArray("GET") << QByteArray("/v1/K7ABC/csv/x") << 400 << "";
    QTest::newRow("csv, no prefix") << QByteArray("GET") << QByteArray("/K7ABC/csv") << 400 << "";
    QTest::newRow("no format") << QByteArray("GET") << QByteArray("/v1/K7ABC") << 400 << "";
    // The format is matched in any case, and the app segment after it may be left out.
    QTest::newRow("format in capitals") << QByteArray("GET") << QByteArray("/v1/K7ABC/JSON/x") << 200 << "K7ABC";
    // The HamDB forms loggers build, with and without /v1/ and the app.
    QTest::newRow("no app") << QByteArray("GET") << QByteArray("/v1/K7ABC/json") << 200 << "K7ABC";
    QTest::newRow("no /v1/") << QByteArray("GET") << QByteArray("/K7ABC/xml/mylogger") << 200 << "K7ABC";
    QTest::newRow("no /v1/, no app") << QByteArray("GET") << QByteArray("/K7ABC/json") << 200 << "K7ABC";
    QTest::newRow("no /v1/, a designator") << QByteArray("GET") << QByteArray("/K7ABC/P/json") << 200 << "K7ABC/P";
    QTest::newRow("APRS station number") << QByteArray("GET") << QByteArray("/v1/K7ABC-9/json/x") << 200 << "K7ABC-9";
    // The Callook layout under its prefix.
    QTest::newRow("Callook JSON") << QByteArray("GET") << QByteArray("/callook/K7ABC/json") << 200 << "K7ABC";
    QTest::newRow("Callook XML") << QByteArray("GET") << QByteArray("/callook/K7ABC/xml") << 200 << "K7ABC";
    QTest::newRow("Callook, a format it lacks") << QByteArray("GET") << QByteArray("/callook/K7ABC/csv") << 400 << "";
    // An OPTIONS request gets a 204 preflight and never reaches the look-up.
    QTest::newRow("OPTIONS preflight") << QByteArray("OPTIONS") << QByteArray("/v1/K7ABC/json/x") << 204 << "";
    QTest::newRow("another path") << QByteArray("GET") << QByteArray("/etc/passwd") << 404 << "";
    // A target in absolute form is routed by its path; without a path it gets 404.
    QTest::newRow("absolute form") << QByteArray("GET") << QByteArray("http://localhost:8888/v1/K7ABC/json/x") << 200 << "K7ABC";
    QTest::newRow("absolute form, no path") << QByteArray("GET") << QByteArray("http://localhost") << 404 << "";
}

void TestServiceProtocol::answers() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, asked);
    QStringList calls;
    // The lambda records the call it is asked for and returns a found record with only the call
    // set, so the body echoes the asked call.
    const HttpResponse r = answerRequest(getHead(target, method), [&](const QString& call) {
        calls << call;
        HamDbRecord rec;
        rec.found = true;
        rec.call = call;
        return rec;
    });
    QCOMPARE(r.status, status);
    QCOMPARE(calls, asked.isEmpty() ? QStringList() : QStringList{asked});
    // An Allow header goes only with 405, and the preflight flag only with 204.
    QCOMPARE(r.allowHeader, status == 405);
    QCOMPARE(r.preflight, status == 204);
    if (status == 204)
        return;
    // The /callook/ answers are checked only for their status word here; callookLayout checks the
    // fields over the wire.
    if (target.startsWith("/callook/") && status == 200) {
        // Found: {"status":"VALID",…}; the stand-in record is no amateur licence, so INVALID here.
        QVERIFY2(r.body.contains("INVALID"), r.body.constData());
        return;
    }
    // XML answers are application/xml and carry the call, or NOT_FOUND when the look-up was never
    // asked.
    if (target.toLower().contains("/xml") && status == 200) {
        QCOMPARE(r.contentType, QByteArray("application/xml"));
        QVERIFY(r.body.contains("<call>" + (asked.isEmpty() ? QByteArray("NOT_FOUND") : asked.toLatin1()) + "</call>"));
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    QVERIFY2(!body.isEmpty(), r.body.constData());
    // Every other 200 except health names in hamdb.callsign.call the asked call, or NOT_FOUND for
    // a refused text.
    if (status == 200 && !target.startsWith("/health"))
        QCOMPARE(callsignOf(r.body).value(QStringLiteral("call")).toString(), asked.isEmpty() ? QStringLiteral("NOT_FOUND") : asked);
    if (status != 200) {
        // Error bodies are JSON whose error.status repeats the HTTP status.
        QCOMPARE(body.value(QStringLiteral("error")).toObject().value(QStringLiteral("status")).toInt(), status);
        // What the client sent is never echoed back.
        QVERIFY(!r.body.contains("passwd") && !r.body.contains("AAAAAAAAAA"));
    }
}

void TestServiceProtocol::responseBytesForHead() {
    // A look-up that cannot read its data is a 503 that names no file.
    const HttpResponse failed = answerRequest(getHead("/v1/K7ABC/json/x"), [](const QString&) -> HamDbRecord {
        // A look-up that throws DatabaseError with a file path in its message.
        throw DatabaseError(QStringLiteral("Cannot open database \"/home/someone/FCCdata.db\": unable to open"));
    });
    // The answer is 503, and its body does not carry the path from the exception text.
    QCOMPARE(failed.status, 503);
    QVERIFY(!failed.body.contains("/home"));
    // HEAD: the length of the body GET would send, and no body.
    HttpResponse r;
    r.body = "{\"a\":1}";
    // With both flags set, the answer keeps the connection open and has no body. With both
    // cleared, it closes and carries the body, as the last check shows.
    QByteArray bytes = responseBytes(r, true, true);
    // The date of the answer, as HTTP writes it.
    const QRegularExpression date(QStringLiteral("Date: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT\r\n"));
    // The Date line has the HTTP date form: weekday, day, month, year, time and GMT.
    QVERIFY2(date.match(QString::fromLatin1(bytes)).hasMatch(), bytes.constData());
    // The Date line changes with the clock, so it is cut out before the exact comparison.
    bytes.replace(date.match(QString::fromLatin1(bytes)).captured(0).toLatin1(), "");
    // Content-Length is 7, the size of {"a":1}, though no body follows; the header lines come in
    // this fixed order.
    QCOMPARE(bytes, QByteArray("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: application/json; charset=utf-8\r\n"
                               "Content-Length: 7\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n"));
    QVERIFY(responseBytes(r, false, false).endsWith("Connection: close\r\n\r\n{\"a\":1}"));
}

void TestServiceProtocol::hostHeaders_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");
    QTest::newRow("127.0.0.1") << QByteArray("127.0.0.1") << 200;
    QTest::newRow("127.0.0.1 with the port") << QByteArray("127.0.0.1:8888") << 200;
    QTest::newRow("localhost") << QByteArray("localhost") << 200;
    QTest::newRow("localhost in capitals, with the port") << QByteArray("LOCALHOST:8888") << 200;
    QTest::newRow("[::1]") << QByteArray("[::1]") << 200;
    QTest::newRow("[::1] with the port") << QByteArray("[::1]:8888") << 200;
    QTest::newRow("a rebound name") << QByteArray("attacker.example") << 421;
    QTest::newRow("a rebound name with the port") << QByteArray("attacker.example:8888") << 421;
    // A name that only starts with localhost is still refused.
    QTest::newRow("localhost as a subdomain") << QByteArray("localhost.attacker.example") << 421;
    QTest::newRow("another loopback address") << QByteArray("127.0.0.2") << 421;
    QTest::newRow("the machine's LAN address") << QByteArray("192.168.1.10:8888") << 421;
    QTest::newRow("[::1] with junk after") << QByteArray("[::1]x") << 421;
    QTest::newRow("a port that is no number") << QByteArray("localhost:http") << 421;
    QTest::newRow("empty") << QByteArray("") << 421;
}

void TestServiceProtocol::hostHeaders() {
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    int asked = 0;
    const HttpResponse r = answerRequest(getHead("/v1/K7ABC/json/x", "GET", host), [&](const QString& call) {
        ++asked;
        HamDbRecord rec;
        rec.found = true;
        rec.call = call;
        return rec;
    });
    QCOMPARE(r.status, status);
    QCOMPARE(asked, status == 200 ? 1 : 0);
    // A 421 closes the connection and does not echo the Host. For the empty row, a control byte is
    // searched for instead of the empty text.
    if (status == 421)
        QVERIFY(r.close && !r.body.contains(host.isEmpty() ? QByteArray("\x01") : host));
    // Two Host fields leave the addressee unknown.
    HttpRequestHead two = getHead("/v1/K7ABC/json/x", "GET", "localhost");
    // Setting hostFields directly models a head in which the parser saw two Host lines; even with
    // a loopback name that is a 400, not a 421.
    two.hostFields = 2;
    QCOMPARE(answerRequest(two, [](const QString&) { return HamDbRecord(); }).status, 400);
}

// properCaseName lowers every letter except the first of each word, for letters beyond ASCII too:
// É inside a word becomes é.
void TestServiceProtocol::namesCasedForEveryLetter_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("answered");
    QTest::newRow("accents as the import stores them") << QString::fromUtf8("JosÉ GarcÍA") << QString::fromUtf8("José García");
    QTest::newRow("tilde inside") << QString::fromUtf8("EspaÑOla") << QString::fromUtf8("Española");
    QTest::newRow("apostrophe") << "O'BRIEN" << "O'Brien";
    // A letter that follows a letter stays lower (MCDONALD gives Mcdonald). After an apostrophe, a
    // hyphen, a digit or a blank, the next letter is a capital, as 1ST giving 1St shows.
    QTest::newRow("as the window's rule for ASCII") << "MCDONALD" << "Mcdonald";
    QTest::newRow("hyphen") << "SMITH-JONES" << "Smith-Jones";
    QTest::newRow("digits") << "1ST AVE" << "1St Ave";
    QTest::newRow("Greek and Cyrillic") << QString::fromUtf8("ΑΘΗΝΑ МОСКВА") << QString::fromUtf8("Αθηνα Москва");
    // A combining accent does not start a word: the O keeps its capital, the accent stays after
    // it, and the T after the accent is lowered.
    QTest::newRow("combining accent") << QString::fromUtf8("CO\u0301TE") << QString::fromUtf8("Co\u0301te");
    QTest::newRow("empty") << "" << "";
}

void TestServiceProtocol::namesCasedForEveryLetter() {
    QFETCH(QString, stored);
    QFETCH(QString, answered);
    QCOMPARE(properCaseName(stored), answered);
}

// ---------------------------------------------------------------------------

class TestLookupService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void records_data();
    void records();
    void keepAlivePipeliningAndHead();
    void errorAnswersOverTheWire_data();
    void errorAnswersOverTheWire();
    void loopbackOnly();
    void connectionBound();
    void idleAndTricklingClientsClosed();
    void portInUse();
    void changedAndSwappedDatabaseSeenAtTheNextRequest();
    void browsersMayReadTheAnswers();
    void callookLayout_data();
    void callookLayout();

private:
    // Paths of the licence and postal databases in the fixture data folder.
    LookupDataFiles files() const { return {m_data + QStringLiteral("FCCdata.db"), m_data + QStringLiteral("postal.db")}; }
    QTemporaryDir m_home;
    QString m_data;
};

// Moves the home to m_home before programDataPath() is read, so the fixture databases are written
// under the temporary directory, once for every test of the class.
void TestLookupService::initTestCase() {
    useTemporaryHome(m_home);
    m_data = programDataPath();
    writeFixtureDatabases(m_data);
}

// Each row gives a call and key=value pairs expected in hamdb.callsign of the JSON answer.
void TestLookupService::records_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected");   // key=value pairs
    QTest::newRow("US amateur") << "K7ABC" << QStringList{"call=K7ABC", "name=Public", "country=United States", "grid=DM42mf"};
    QTest::newRow("GMRS only") << "WRAB123" << QStringList{"call=WRAB123", "name=Public", "country=United States"};
    // A call granted twice answers with the latest grant.
    QTest::newRow("reassigned: the latest grant") << "W1DUP" << QStringList{"call=W1DUP", "fname=New", "addr1=3 New St"};
    // A call its holder used before gets NOT_FOUND, not the holder's current record.
    QTest::newRow("a previous call is not its holder's") << "KD7OLD" << QStringList{"call=NOT_FOUND"};
    QTest::newRow("portable: the base call's record") << "K7ABC/P" << QStringList{"call=K7ABC"};
    QTest::newRow("expired: the record with its status") << "N0GONE" << QStringList{"call=N0GONE", "status=E"};
    QTest::newRow("Canadian") << "VE3ABC" << QStringList{"call=VE3ABC", "class=Basic", "country=Canada", "grid=FN25dj"};
    QTest::newRow("unknown") << "N0NONE" << QStringList{"call=NOT_FOUND", "name=NOT_FOUND", "country=NOT_FOUND"};
}

void TestLookupService::records() {
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    LookupService service(files());
    // start(0) takes any free port and returns an empty text on success; port() then gives the
    // port chosen.
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    s.write("GET /v1/" + call.toLatin1() + "/json/tst HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const Answer a = readAnswer(s);
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("Content-Type: application/json"));
    // The same bytes the command-line look-up prints for the call (its values are the record display's).
    Database condb, zipdb;
    condb.openReadOnly(files().licences);
    zipdb.openReadOnly(files().zips);
    CallLookup lookup(condb, zipdb);
    QCOMPARE(a.body, hamDbJson(lookup.find(call)));
    const QJsonObject c = callsignOf(a.body);
    for (const QString& pair : expected) {
        // section splits at the first '=' only, so a value may itself contain '='.
        const QString key = pair.section(QLatin1Char('='), 0, 0), value = pair.section(QLatin1Char('='), 1);
        QCOMPARE(c.value(key).toString(), value);
    }
    const QString messages = QJsonDocument::fromJson(a.body).object()[QStringLiteral("hamdb")][QStringLiteral("messages")][QStringLiteral("status")].toString();
    // messages.status is NOT_FOUND only for the two rows without a record. It is OK for the rest,
    // the expired call included.
    QCOMPARE(messages, call == QLatin1String("N0NONE") || call == QLatin1String("KD7OLD") ? QStringLiteral("NOT_FOUND") : QStringLiteral("OK"));
}

void TestLookupService::browsersMayReadTheAnswers() {
    LookupService service(files());
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    // The preflight a browser sends before a request with headers of its own.
    s.write("OPTIONS /v1/K7ABC/json/weblog HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(service.port()) +
            "\r\nOrigin: http://127.0.0.1:5500\r\nAccess-Control-Request-Method: GET\r\n"
            "Access-Control-Request-Headers: x-requested-with\r\n\r\n");
    // The preflight answer is 204 with no body, and it carries the CORS headers: any origin, the
    // three methods, and the three fixed allowed headers.
    const Answer pre = readAnswer(s);
    QCOMPARE(pre.status, 204);
    QVERIFY(pre.body.isEmpty());
    for (const char* header : {"Access-Control-Allow-Origin: *", "Access-Control-Allow-Methods: GET, HEAD, OPTIONS",
                               "Access-Control-Allow-Headers: Accept, Content-Type, X-Requested-With", "Date: "})
        QVERIFY2(pre.head.contains(header), pre.head.constData());
    s.write("GET /v1/K7ABC/json/weblog HTTP/1.1\r\nHost: localhost:" + QByteArray::number(service.port()) +
            "\r\nOrigin: http://127.0.0.1:5500\r\n\r\n");
    // The GET that follows on the same connection also carries Access-Control-Allow-Origin and a
    // Date.
    const Answer a = readAnswer(s);
    QCOMPARE(a.status, 200);
    QVERIFY2(a.head.contains("Access-Control-Allow-Origin: *") && a.head.contains("Date: "), a.head.constData());
    QCOMPARE(callsignOf(a.body).value(QStringLiteral("call")).toString(), QStringLiteral("K7ABC"));
    // A page that sends headers of its own (a key, a cache rule) has them allowed; what is not a
    // header name never reaches the answer's head.
    s.write("OPTIONS /v1/K7ABC/json/weblog HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:5500\r\n"
            "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: authorization,cache-control, X-Logger-Key ,"
            "bad name,x<y>,accept\r\n\r\n");
    // Requested names that are valid header tokens are added after the fixed three, as sent but
    // trimmed of blanks. accept is already listed, so it is not repeated, and "bad name" and
    // "x<y>" are dropped.
    const Answer own = readAnswer(s);
    QCOMPARE(own.status, 204);
    QVERIFY2(own.head.contains("Access-Control-Allow-Headers: Accept, Content-Type, X-Requested-With, authorization, cache-control, X-Logger-Key\r\n"),
             own.head.constData());
    // Errors too, so a page can tell a refusal from a network failure.
    s.write("GET /v1/K7ABC/csv/weblog HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const Answer csv = readAnswer(s);
    // The 400 for an unknown format keeps the CORS header and names the formats that are accepted.
    QCOMPARE(csv.status, 400);
    QVERIFY(csv.head.contains("Access-Control-Allow-Origin: *"));
    QVERIFY2(csv.body.contains("json and xml"), csv.body.constData());
}

// Under the /callook/ prefix, only a current amateur licence answers VALID, with the record's
// fields nested in objects such as current, address and location.
void TestLookupService::callookLayout_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected");   // path=value pairs; "status=INVALID" alone for none
    QTest::newRow("a person") << "K7ABC"
                              << QStringList{"status=VALID", "type=PERSON", "current/callsign=K7ABC", "current/operClass=EXTRA",
                                             "name=John Q Public", "address/line1=1 Elm St", "address/line2=Tucson, AZ 857011234",
                                             "location/gridsquare=DM42mf", "location/latitude=32.2217", "otherInfo/expiryDate=01/01/2030",
                                             "otherInfo/ulsUrl=" + ServiceConfig().ulsLicenceUrl(QStringLiteral("101")),
                                             "previous/callsign=KD7OLD"};
    QTest::newRow("a club") << "W1AW" << QStringList{"status=VALID", "type=CLUB", "name=Arrl Hq Operators Club"};
    QTest::newRow("a portable call") << "K7ABC/P" << QStringList{"status=VALID", "current/callsign=K7ABC"};
    // Unknown, expired, GMRS-only, Canadian and non-call texts all answer 200 with only status
    // INVALID.
    QTest::newRow("unknown") << "N0NONE" << QStringList{"status=INVALID"};
    QTest::newRow("expired") << "N0GONE" << QStringList{"status=INVALID"};
    QTest::newRow("GMRS is no amateur licence") << "WRAB123" << QStringList{"status=INVALID"};
    QTest::newRow("Canadian") << "VE3ABC" << QStringList{"status=INVALID"};
    QTest::newRow("not a call") << "A" << QStringList{"status=INVALID"};
}

void TestLookupService::callookLayout() {
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    LookupService service(files());
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    s.write("GET /callook/" + call.toLatin1() + "/json HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const Answer a = readAnswer(s);
    // INVALID is still a 200.
    QCOMPARE(a.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(a.body).object();
    // For INVALID, the object has no key but status.
    if (expected == QStringList{QStringLiteral("status=INVALID")})
        QCOMPARE(o.keys(), QStringList{QStringLiteral("status")});
    for (const QString& pair : expected) {
        const QStringList path = pair.section(u'=', 0, 0).split(u'/');
        // Paths have at most two levels: a/b reads key b of object a. A missing value reads as
        // empty text and fails the comparison.
        const QJsonValue v = path.size() == 1 ? o.value(path[0]) : o.value(path[0]).toObject().value(path[1]);
        // Comparing the rebuilt pair puts the path into a failure message.
        QCOMPARE(pair.section(u'=', 0, 0) + u'=' + v.toString(), pair);
    }
    // The same record as XML, under <callook>.
    s.write("GET /callook/" + call.toLatin1() + "/xml HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const Answer x = readAnswer(s);
    // The XML status is the first expected pair's value, and it comes right after <callook>.
    QVERIFY2(x.body.contains("<callook><status>" + expected.first().section(u'=', 1).toLatin1() + "</status>"), x.body.constData());
}

void TestLookupService::keepAlivePipeliningAndHead() {
    LookupService service(files());
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    // Several on one connection, two of them sent in one write.
    s.write("GET /v1/K7ABC/json/a HTTP/1.1\r\n\r\n");
    const Answer first = readAnswer(s);
    // These requests carry no Host field and are still answered, unlike a head with two Host
    // fields.
    QCOMPARE(first.status, 200);
    // Two requests in one write: readAnswer keeps the bytes past the first answer and returns them
    // at the second call.
    s.write("GET /v1/VE3ABC/xml/a HTTP/1.1\r\n\r\nGET /v1/WRAB123/json/a HTTP/1.1\r\n\r\n");
    const Answer xml = readAnswer(s), json = readAnswer(s);
    QVERIFY2(xml.body.contains("<call>VE3ABC</call>") && xml.head.contains("application/xml"), xml.body.constData());
    QCOMPARE(callsignOf(json.body).value(QStringLiteral("call")).toString(), QStringLiteral("WRAB123"));
    // HEAD: the length GET would send, no body; the connection goes on.
    s.write("HEAD /v1/K7ABC/json/a HTTP/1.1\r\n\r\n");
    const Answer head = readAnswer(s, true);
    QCOMPARE(head.status, 200);
    // The HEAD answer's Content-Length equals the body size of the earlier GET for the same call.
    QVERIFY2(head.head.contains("Content-Length: " + QByteArray::number(first.body.size()) + "\r\n"), head.head.constData());
    // No body bytes follow the HEAD answer within 100 ms.
    QVERIFY(!s.waitForReadyRead(100));
    s.write("GET /health HTTP/1.1\r\n\r\n");
    const Answer health = readAnswer(s);
    QCOMPARE(health.status, 200);
    QVERIFY2(health.body.startsWith("{\"status\":\"OK\""), health.body.constData());
    // Connection: close is honoured.
    s.write("GET /health HTTP/1.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(readAnswer(s).status, 200);
    QVERIFY(closedByPeer(s, 3000));
    // Six requests were answered on this connection: one GET, the two pipelined ones, the HEAD and
    // two health checks.
    QCOMPARE(service.answered(), qint64(6));
}

void TestLookupService::errorAnswersOverTheWire_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");   // the connection ends after this one answer
    // A POST with a body gets 405, and the connection closes rather than reading the body as a
    // next request.
    QTest::newRow("POST") << QByteArray("POST /v1/K7ABC/json/a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc") << 405 << true;
    QTest::newRow("headers beyond 8 KiB") << QByteArray("GET /health HTTP/1.1\r\nX: " + QByteArray(9000, 'x') + "\r\n\r\n") << 431 << true;
    // A 100 KiB call pushes the request line itself past the head limit, so the answer is 431
    // before any routing.
    QTest::newRow("a 100 KB call") << QByteArray("GET /v1/" + QByteArray(100 * 1024, 'A') + "/json/a HTTP/1.1\r\n\r\n") << 431 << true;
    // Well-formed requests for what cannot be a call: no such call, the connection kept.
    QTest::newRow("climbing path") << QByteArray("GET /v1/../../etc/passwd/json/x HTTP/1.1\r\n\r\n") << 200 << false;
    // A percent-encoded NUL as the call is well formed, so it answers 200 with no such call and
    // keeps the connection.
    QTest::newRow("NUL") << QByteArray("GET /v1/%00/json/x HTTP/1.1\r\n\r\n") << 200 << false;
    // A page elsewhere whose name was rebound to this computer.
    QTest::newRow("a foreign Host") << QByteArray("GET /v1/K7ABC/json/x HTTP/1.1\r\nHost: evil.example:8888\r\n\r\n") << 421 << true;
    // Bytes that are not a request line, and a request line without a version, get 400 and a
    // close.
    QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x01\xfc\x03\x03\r\n\r\n") << 400 << true;
    QTest::newRow("HTTP/0.9 style") << QByteArray("GET /health\r\n\r\n") << 400 << true;
    // What follows a request that closes is never read as a request (a body smuggling one in).
    QTest::newRow("a request in a body") << QByteArray("POST /health HTTP/1.1\r\nContent-Length: 24\r\n\r\nGET /health HTTP/1.1\r\n\r\n")
                                         << 405 << true;
    // A GET with a chunked body gets 400 and a close, so the request after it is never answered.
    QTest::newRow("a request after chunked") << QByteArray("GET /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nGET /health HTTP/1.1\r\n\r\n")
                                             << 400 << true;
    // Connection: close gives one 200, and the pipelined request after it goes unanswered.
    QTest::newRow("a request after close") << QByteArray("GET /health HTTP/1.1\r\nConnection: close\r\n\r\nGET /health HTTP/1.1\r\n\r\n")
                                           << 200 << true;
}

void TestLookupService::errorAnswersOverTheWire() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closes);
    LookupService service(files());
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    s.write(request);
    const Answer a = readAnswer(s);
    QCOMPARE(a.status, status);
    if (status != 200) {
        QCOMPARE(QJsonDocument::fromJson(a.body).object()[QStringLiteral("error")][QStringLiteral("status")].toInt(), status);
        QVERIFY(!a.body.contains("passwd"));
    }
    if (status == 405)
        QVERIFY(a.head.contains("Allow: GET, HEAD"));
    // A closing answer must end the connection within 3 s, and a kept one must still be open after
    // 200 ms. After that, neither readAnswer's leftover nor the socket may hold any byte.
    QCOMPARE(closedByPeer(s, closes ? 3000 : 200), closes);
    // One answer and no other.
    QCOMPARE(s.property("pending").toByteArray() + s.readAll(), QByteArray());
}

void TestLookupService::loopbackOnly() {
    LookupService service(files());
    QCOMPARE(service.start(0), QString());
    QHostAddress other;
    // Keeps the last non-loopback, non-link-local IPv4 address listed for this machine, if there
    // is one.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal())
            other = a;
    if (!other.isNull()) {
        QTcpSocket s;
        s.connectToHost(other, service.port());
        // Refused, or dropped by a firewall: either way nobody answers there.
        QVERIFY2(!s.waitForConnected(3000), qPrintable(other.toString()));
    }
    // Both loopback addresses answer (::1 where the machine has IPv6).
    QList<QHostAddress> loopbacks{QHostAddress(QHostAddress::LocalHost)};
    QTcpServer v6probe;
    // ::1 is tried only when a listener can bind it, that is, when the machine has IPv6 loopback.
    if (v6probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), 0))
        loopbacks << QHostAddress(QHostAddress::LocalHostIPv6);
    for (const QHostAddress& a : loopbacks) {
        QTcpSocket s;
        s.connectToHost(a, service.port());
        QVERIFY2(s.waitForConnected(3000), qPrintable(a.toString()));
        s.write("GET /health HTTP/1.1\r\n\r\n");
        QCOMPARE(readAnswer(s).status, 200);
    }
    // The skip comes after the loopback checks, so those have already passed when it is reported.
    if (other.isNull())
        QSKIP("This machine has no address but loopback to try a refused connection on");
}

void TestLookupService::connectionBound() {
    LookupServiceLimits limits;
    limits.maxConnections = 3;
    LookupService service(files(), limits);
    QCOMPARE(service.start(0), QString());
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        open.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
        QVERIFY(open.back()->waitForConnected(3000));
    }
    // QTRY waits until the service has counted all three accepted connections.
    QTRY_COMPARE(service.openConnections(), 3);
    // One client holding every connection open without using them locks no one out: at the bound
    // the connection that has waited longest for its next request gives way to the newcomer.
    QTest::qWait(50);
    // open[1] and open[2] each finish a request, so open[0], idle since it connected, has waited
    // longest for its next one.
    open[1]->write("GET /health HTTP/1.1\r\n\r\n");
    QCOMPARE(readAnswer(*open[1]).status, 200);
    open[2]->write("GET /health HTTP/1.1\r\n\r\n");
    QCOMPARE(readAnswer(*open[2]).status, 200);
    // A fourth connection at a bound of three is served, and open[0] is closed to make room.
    QTcpSocket extra;
    extra.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(extra.waitForConnected(3000));
    extra.write("GET /health HTTP/1.1\r\n\r\n");
    QCOMPARE(readAnswer(extra).status, 200);
    QVERIFY(closedByPeer(*open[0], 3000));
    open[1]->write("GET /health HTTP/1.1\r\n\r\n");
    QCOMPARE(readAnswer(*open[1]).status, 200);
    // When every connection is in the middle of a request, a newcomer hears 503 and when to retry.
    for (QTcpSocket* busy : {open[1].get(), open[2].get(), &extra})
        busy->write("GET /health HTTP/1.1\r\nX-Slow: ");
    // All three connections now hold an unfinished head, so none is idle enough to give way.
    QTest::qWait(100);
    QTcpSocket turnedAway;
    turnedAway.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(turnedAway.waitForConnected(3000));
    // The newcomer gets 503 with Retry-After and is closed, and the count stays at the bound.
    const Answer refused = readAnswer(turnedAway);
    QCOMPARE(refused.status, 503);
    QVERIFY2(refused.head.contains("Retry-After: "), refused.head.constData());
    QVERIFY(closedByPeer(turnedAway, 3000));
    QCOMPARE(service.openConnections(), 3);
}

void TestLookupService::idleAndTricklingClientsClosed() {
    LookupServiceLimits limits;
    // With a 1.5 s request time the waits below stay short.
    limits.requestTimeoutMs = 1500;
    LookupService service(files(), limits);
    QCOMPARE(service.start(0), QString());
    // Silent after connecting, and silent after an answer: closed without a word.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(idle.waitForConnected(3000));
    // Closed within 3 s with nothing written: an idle new connection is dropped quietly.
    QVERIFY(closedByPeer(idle, 3000));
    QCOMPARE(idle.readAll(), QByteArray());
    QTcpSocket quiet;
    quiet.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(quiet.waitForConnected(3000));
    quiet.write("GET /health HTTP/1.1\r\n\r\n");
    QCOMPARE(readAnswer(quiet).status, 200);
    // After an answer the connection is idle again, and it is closed quietly the same way.
    QVERIFY(closedByPeer(quiet, 3000));

    // A byte at a time, well inside the limit each time, never finishing: the request's time runs
    // out all the same and it is told so.
    QTcpSocket trickle;
    trickle.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(trickle.waitForConnected(3000));
    const QByteArray slow = "GET /health HTTP/1.1\r\nX-Slow: " + QByteArray(200, 'a');
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // Sends one byte at a time. The loop stops when the service disconnects, when every byte is
    // sent, or after 10 s.
    for (int i = 0; i < slow.size() && trickle.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 10000; ++i) {
        trickle.write(slow.mid(i, 1));
        trickle.waitForBytesWritten(100);
        trickle.waitForReadyRead(50);
        answer += trickle.readAll();
    }
    QVERIFY(closedByPeer(trickle, 3000));
    answer += trickle.readAll();
    // A begun request that runs out of time hears 408 before the close.
    QVERIFY2(answer.startsWith("HTTP/1.1 408 "), answer.constData());
    // Under 6 s shows the deadline counts from the start of the request and does not move with
    // each byte.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    // Once the closes are handled, no connection remains.
    QTRY_COMPARE(service.openConnections(), 0);
}

void TestLookupService::portInUse() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    LookupService service(files());
    // A port held by another listener gives exactly this message, and the service does not listen.
    QCOMPARE(service.start(other.serverPort()), QStringLiteral("Look-up service: port %1 is in use").arg(other.serverPort()));
    QVERIFY(!service.isListening());
    // Free again: it starts.
    const quint16 port = other.serverPort();
    other.close();
    // The same service object starts once the port is free, and keeps that port.
    QCOMPARE(service.start(port), QString());
    QCOMPARE(service.port(), port);
}

void TestLookupService::changedAndSwappedDatabaseSeenAtTheNextRequest() {
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    writeFixtureDatabases(data);
    // The test rewrites and renames these files, so it works on its own copy instead of the shared
    // fixtures.
    LookupService service(LookupDataFiles{data + QStringLiteral("FCCdata.db"), data + QStringLiteral("postal.db")});
    QCOMPARE(service.start(0), QString());
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), service.port());
    QVERIFY(s.waitForConnected(3000));
    // Returns the name from the answer, or the status as text when it is not 200, so 503 compares
    // as "503".
    auto nameOf = [&](const QByteArray& call) {
        s.write("GET /v1/" + call + "/json/a HTTP/1.1\r\n\r\n");
        const Answer a = readAnswer(s);
        return a.status == 200 ? callsignOf(a.body).value(QStringLiteral("name")).toString() : QString::number(a.status);
    };
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("Public"));
    // Daily changes write into the file in place: seen at the next request.
    {
        Database db;
        db.open(data + QStringLiteral("FCCdata.db"));
        // The update goes through a separate connection, and the next request on the service sees
        // it.
        db.exec(QStringLiteral("update FCC_EN set last_name = 'Changed' where call_sign = 'K7ABC'"));
    }
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("Changed"));
    // Update Data builds the new file beside the old one and renames it into place.
    QVERIFY(QFile::copy(data + QStringLiteral("FCCdata.db"), data + QStringLiteral("FCCdata.db.new")));
    {
        Database db;
        db.open(data + QStringLiteral("FCCdata.db.new"));
        db.exec(QStringLiteral("update FCC_EN set last_name = 'Swapped' where call_sign = 'K7ABC'"));
    }
    // Moving the old file away and renaming the new one into place changes the answer, so the
    // service reads whatever file is at the path for each request.
    QVERIFY(QFile::rename(data + QStringLiteral("FCCdata.db"), data + QStringLiteral("FCCdata.db.bak")));
    QVERIFY(QFile::rename(data + QStringLiteral("FCCdata.db.new"), data + QStringLiteral("FCCdata.db")));
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("Swapped"));
    // No data at all for a moment: 503, and served again once it is back.
    QVERIFY(QFile::rename(data + QStringLiteral("FCCdata.db"), data + QStringLiteral("FCCdata.db.old")));
    // With no file at the path, the look-up answers 503.
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("503"));
    QVERIFY(QFile::rename(data + QStringLiteral("FCCdata.db.old"), data + QStringLiteral("FCCdata.db")));
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("Swapped"));
    // Rewritten in place from outside (cat other.db > FCCdata.db), cut short, then whole again: the
    // service answers 503 meanwhile, and the program lives on (a mapped file that shrinks would
    // have killed it).
    QFile file(data + QStringLiteral("FCCdata.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Empty, cut to a third, and the same size of junk: each request answers 503 or NOT_FOUND, and
    // the process keeps running.
    for (const QByteArray& replacement : {QByteArray(), whole.left(whole.size() / 3), QByteArray(whole.size(), 'x')}) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(replacement);
        file.close();
        const QString got = nameOf("K7ABC");
        QVERIFY2(got == QLatin1String("503") || got == QLatin1String("NOT_FOUND"), qPrintable(got));
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole);
    file.close();
    // Writing the saved bytes back restores the answer.
    QCOMPARE(nameOf("K7ABC"), QStringLiteral("Swapped"));
}

// QCoreApplication provides the event loop the sockets and the service use; runTestClasses runs
// both test classes with the command-line arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runTestClasses<TestServiceProtocol, TestLookupService>(argc, argv);
}

#include "tst_service.moc"
