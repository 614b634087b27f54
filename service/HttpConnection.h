#pragma once
// HttpConnection: one client connection of the look-up service, without threads or timers of its
// own: its buffer, its deadline and its phase — reading (waiting for a request, or for the rest
// of one), answering (answers wait for the client to take the earlier ones), draining (the last
// answer is out or going; what the client still sends is read and thrown away until it closes
// or the grace time ends), closed. Its owner gives it the socket as an HttpChannel, calls pump()
// when bytes arrive or leave and timedOut() at its deadline, and drops it once closed; a test
// drives it the same way with a channel in memory.
// Bounds: a request head within headLimit bytes (431 beyond), each request whole within
// requestTimeout of the last answer or of the connection (408 for a begun request, a plain close
// for an idle one), answers held while the client leaves kOutputBacklog bytes unread, and at most
// kAnswersPerTurn pipelined answers before the other connections get their turn.
// Collaborators: parseRequestHead, answerRequest/responseBytes (LookupRoutes), LookupService's
// workers (own the sockets and the data).

#include "service/LookupRoutes.h"

#include <QByteArray>
#include <functional>

// What a connection needs of its socket.
class HttpChannel {
public:
    virtual ~HttpChannel() = default;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Queues the bytes and sends what the system takes at once.
    virtual void write(const QByteArray& bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // Ends our side of the connection (the client reads to its end, then closes).
    virtual void shutdownWrite() = 0;
    // The socket went away while a write was under way (its owner noticed the error).
    virtual bool gone() const = 0;
};

struct HttpConnectionLimits {
    qsizetype headLimit = 8192;
    int requestTimeoutMs = 10000;
};

class HttpConnection {
public:
    enum class Phase { Reading, Answering, Draining, Closed };
    enum class Turn { Done, Again };   // Again: requests are left for another turn
    using Answer = std::function<HttpResponse(const HttpRequestHead&)>;

    // Answers wait while a client leaves this much unread: one that sends requests and never
    // reads cannot make the service hold its answers in memory without end.
    static constexpr qint64 kOutputBacklog = 64 * 1024;
    // A connection told to close gets this long to take its last answer.
    static constexpr int kClosingGraceMs = 1000;
    // Pipelined requests answered for one connection before the others of its worker.
    static constexpr int kAnswersPerTurn = 32;

    HttpConnection(HttpChannel& channel, HttpConnectionLimits limits, qint64 nowMs);

    // Reads what arrived and answers the whole requests there are, up to the bounds above.
    Turn pump(const Answer& answer, qint64 nowMs);
    // The deadline has come.
    void timedOut(qint64 nowMs);

    Phase phase() const;
    // When timedOut() is due, in ms since the epoch.
    qint64 deadline() const { return m_deadline; }
    // Since when it has waited for its next request (ms since the epoch); -1 while a request is
    // arriving or the connection is closing.
    qint64 idleSince() const;
    qint64 answered() const { return m_answered; }
    // How many bytes the channel may hold unread before the connection reads them (the head
    // bound and its line end): the owner sets its socket's read buffer to it.
    qsizetype readLimit() const { return m_limits.headLimit + 4; }

private:
    bool send(const QByteArray& bytes);
    void drain();
    void startDraining();

    HttpChannel& m_channel;
    HttpConnectionLimits m_limits;
    QByteArray m_buffer;
    qint64 m_deadline = 0;
    qint64 m_idleSince = 0;   // 0: a request is arriving
    qint64 m_answered = 0;
    qint64 m_now = 0;         // the time of the last call, ms since the epoch
    bool m_draining = false;
    bool m_halfClosed = false;
    bool m_closed = false;
    bool m_reparse = false;   // the buffer may hold a whole request a turn left for later
    bool m_waiting = false;   // answers held back by the client's unread bytes
};
