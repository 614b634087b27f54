/*
 * Serves canned HTTP answers on a free loopback port for the tests. accept() gives each connection
 * an Exchange with its own timer. readRequest() waits for the whole request head, picks the route
 * for the path (or the fallback), turns a conditional 200 into a 304, writes the head and cuts the
 * body into pieces. sendNext() then writes one piece per timer tick, stops at a hold point until
 * release(), and closes the connection once the pieces run out. endAnswer() counts each answered
 * exchange once and emits answerEnded(); exchanges are freed only by the destructor.
 */
#include "tests/support/TestHttpServer.h"

#include <QLocale>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>

// State of one connection. socket is a QPointer because the socket deletes itself after
// disconnecting. answered means the head was seen and answered, held means stopped at holdAfter,
// and ended means already counted.
struct TestHttpServer::Exchange {
    QPointer<QTcpSocket> socket;
    QByteArray request;
    Route route;
    QList<QByteArray> pieces;
    qint64 sent = 0;
    bool answered = false;
    bool held = false;
    bool ended = false;
    QTimer* timer = nullptr;
};

// Port 0 lets the system pick a free port; url() and base() read it back from m_server.
TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("test server cannot listen on 127.0.0.1");
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::accept);
}

// The reason phrase follows the status: 200 gets "OK", and 404 or 500 get "Error".
TestHttpServer::TestHttpServer(int status, const QByteArray& body, QObject* parent) : TestHttpServer(parent) {
    m_fallback = Route::answer(status, status < 400 ? "OK" : "Error", body);
}

TestHttpServer::~TestHttpServer() {
    // Sockets are aborted, so nothing queued is flushed; the exchanges are deleted only here,
    // whatever state they reached.
    for (Exchange* ex : std::as_const(m_exchanges)) {
        if (ex->socket)
            ex->socket->abort();
        delete ex;
    }
}

QUrl TestHttpServer::url(const QByteArray& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path)));
}

QString TestHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

// The port was free a moment ago and is closed before returning, so a connection there is normally
// refused.
QUrl TestHttpServer::refusedUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/l_amat.zip").arg(port));
}

void TestHttpServer::release() {
    // Also for answers that have not reached their hold point yet.
    for (Exchange* ex : std::as_const(m_exchanges)) {
        // Clearing holdAfter also covers answers still short of their hold point. A request not
        // yet read gets its route copied in readRequest() later, which brings back that route's
        // own holdAfter.
        ex->route.holdAfter = -1;
        // Only a stopped answer needs its timer started again; a running one simply goes on past
        // its old hold point.
        if (ex->held && ex->socket) {
            ex->held = false;
            ex->timer->start();
        }
    }
}

void TestHttpServer::accept() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* ex = new Exchange;
        ex->socket = socket;
        // Parenting the socket to the server frees it along with the server; the timer is parented
        // to the socket, so it goes with the socket.
        socket->setParent(this);
        ex->timer = new QTimer(socket);
        ex->timer->setInterval(15);
        connect(ex->timer, &QTimer::timeout, this, [this, ex] { sendNext(ex); });
        connect(socket, &QTcpSocket::readyRead, this, [this, ex] { readRequest(ex); });
        // A client that goes away ends the answer too.
        connect(socket, &QTcpSocket::disconnected, this, [this, ex] { endAnswer(ex); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, ex] { endAnswer(ex); });
        // Once the socket is deleted, the QPointer in the Exchange becomes null, and sendNext()
        // returns without acting.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_exchanges.append(ex);
    }
}

void TestHttpServer::readRequest(Exchange* ex) {
    ex->request += ex->socket->readAll();
    // Bytes arriving after the head (a body, or a second request) are collected but never
    // answered.
    if (ex->answered || !ex->request.contains("\r\n\r\n"))
        return;
    ex->answered = true;
    ++m_requests;
    m_lastRequest = ex->request;
    // The head is split on '\n', so each line keeps its '\r'; trimmed() removes it. The path is
    // the second word of the request line, query included, e.g. "/l_amat.zip?x=1".
    const QList<QByteArray> lines = ex->request.left(ex->request.indexOf("\r\n\r\n")).split('\n');
    const QByteArray path = lines.value(0).split(' ').value(1);
    QByteArray ifNoneMatch, ifModifiedSince;
    for (const QByteArray& line : lines) {
        // Header names are matched case-insensitively by lowercasing; mid() skips exactly the name
        // and colon (11 bytes for "user-agent:"). A repeated header keeps its last value.
        if (line.toLower().startsWith("user-agent:"))
            m_userAgent = line.mid(11).trimmed();
        if (line.toLower().startsWith("if-none-match:"))
            ifNoneMatch = line.mid(14).trimmed();
        if (line.toLower().startsWith("if-modified-since:"))
            ifModifiedSince = line.mid(18).trimmed();
    }
    // Records e.g. "If-None-Match: \"a\" If-Modified-Since: Sun, 06 Nov ..." (with a trailing
    // space when only the tag came), or an empty entry when neither header came.
    m_conditions.append((ifNoneMatch.isEmpty() ? QByteArray() : "If-None-Match: " + ifNoneMatch + ' ') +
                        (ifModifiedSince.isEmpty() ? QByteArray() : "If-Modified-Since: " + ifModifiedSince));

    m_paths.append(path);
    // A copy, so the 304 rewrite and the added validator headers never change the stored route.
    Route route = m_routes.value(path, m_fallback);
    if (route.status == 200 && route.conditional) {
        bool same = false;
        // The etag decides when both the request and the route have one; otherwise the date is
        // compared, even if an If-None-Match arrived for a route without an etag.
        if (!ifNoneMatch.isEmpty() && !route.etag.isEmpty()) {
            // As a real server reads it: a list of tags, any of which matches, and "*" for any copy at all.
            for (const QByteArray& tag : ifNoneMatch.split(','))
                same = same || tag.trimmed() == "*" || tag.trimmed() == route.etag;
        }
        else if (!ifModifiedSince.isEmpty() && route.lastModified.isValid()) {
            // Dates are read in the RFC 1123 form by dropping " GMT" and parsing in English as
            // UTC; a date that fails to parse never yields 304.
            QString text = QString::fromLatin1(ifModifiedSince);
            text.remove(QStringLiteral(" GMT"));
            QDateTime since = QLocale(QLocale::English).toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
            since.setTimeZone(QTimeZone::utc());
            // Compared in whole seconds: lastModified at 12:00:00.700 against a since of 12:00:00
            // counts as unchanged.
            same = since.isValid() && route.lastModified.toSecsSinceEpoch() <= since.toSecsSinceEpoch();
        }
        if (same) {
            route.status = 304;
            route.reason = "Not Modified";
            route.body.clear();
        }
    }
    // Validators go out with every answer, 304s and non-conditional routes included.
    if (!route.etag.isEmpty())
        route.headers.append({"ETag", route.etag});
    if (route.lastModified.isValid())
        route.headers.append({"Last-Modified", QLocale(QLocale::English).toString(route.lastModified.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT"});
    if (route.status == 304)
        ++m_notModified;
    else if (route.status == 200)
        ++m_bodies;
    // ToClose framing writes no length, so the client finds the end of the body only when the
    // connection closes.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + route.reason + "\r\n";
    // A 304 has no body and no length: the answer ends with its head.
    if (route.status != 304 && route.framing == Route::Framing::Declared)
        head += "Content-Length: " + QByteArray::number(route.declaredLength >= 0 ? route.declaredLength : route.body.size()) + "\r\n";
    else if (route.status != 304 && route.framing == Route::Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    for (const auto& [name, value] : std::as_const(route.headers))
        head += name + ": " + value + "\r\n";
    // Every answer closes its connection, which is what ends a ToClose body.
    head += "Content-Type: application/zip\r\nConnection: close\r\n\r\n";
    ex->socket->write(head);

    // The body goes out in pieces, with a pause between them, so the client reads it in turns;
    // a hold point splits the piece it falls in.
    const qint64 pieceSize = std::max<qint64>(1, (route.body.size() + route.pieces - 1) / std::max(1, route.pieces));
    QList<qint64> cuts;
    for (qint64 at = pieceSize; at < route.body.size(); at += pieceSize)
        cuts.append(at);
    // A holdAfter of 0 or past the body adds no cut, but sendNext() still holds: before the first
    // piece, or after the last one and before the close.
    if (route.holdAfter > 0 && route.holdAfter < route.body.size() && !cuts.contains(route.holdAfter))
        cuts.append(route.holdAfter);
    std::sort(cuts.begin(), cuts.end());
    qint64 from = 0;
    for (qint64 cut : std::as_const(cuts)) {
        ex->pieces.append(route.body.mid(from, cut - from));
        from = cut;
    }
    if (from < route.body.size())
        ex->pieces.append(route.body.mid(from));
    ex->route = route;
    // The first piece also waits one pause, so the head reaches the client on its own.
    ex->timer->setInterval(route.pauseMs);
    ex->timer->start();
}

void TestHttpServer::endAnswer(Exchange* ex) {
    // An exchange that never sent a complete head is not counted, and an error followed by a
    // disconnect is counted only once.
    if (ex->ended || !ex->answered)
        return;
    ex->ended = true;
    ex->timer->stop();
    ++m_ended;
    emit answerEnded();
}

void TestHttpServer::sendNext(Exchange* ex) {
    if (!ex->socket)
        return;
    // The hold is checked before the pieces run out, so a hold at or past the body's end delays
    // the close too.
    if (ex->route.holdAfter >= 0 && ex->sent >= ex->route.holdAfter) {
        ex->held = true;
        ex->timer->stop();
        return;
    }
    if (ex->pieces.isEmpty()) {
        ex->timer->stop();
        // A 304 has no pieces, so with chunked framing nothing at all follows its head.
        if (ex->route.framing == Route::Framing::Chunked && ex->route.status != 304)
            ex->socket->write("0\r\n\r\n");
        ex->socket->disconnectFromHost();   // after what is still queued has gone out; then it ends
        return;
    }
    const QByteArray piece = ex->pieces.takeFirst();
    // Chunk sizes are written in hex, e.g. a 10-byte piece goes out as "a\r\n" followed by the
    // bytes and "\r\n".
    if (ex->route.framing == Route::Framing::Chunked)
        ex->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    else
        ex->socket->write(piece);
    // sent counts body bytes only, not chunk framing, so it stays comparable with holdAfter.
    ex->sent += piece.size();
}
