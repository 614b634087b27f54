#include "service/HttpConnection.h"

#include <utility>

HttpConnection::HttpConnection(HttpChannel& channel, HttpConnectionLimits limits, qint64 nowMs)
    : m_channel(channel), m_limits(limits), m_deadline(nowMs + limits.requestTimeoutMs), m_idleSince(nowMs), m_now(nowMs) {}

HttpConnection::Phase HttpConnection::phase() const {
    if (m_closed)
        return Phase::Closed;
    if (m_draining)
        return Phase::Draining;
    return m_waiting ? Phase::Answering : Phase::Reading;
}

qint64 HttpConnection::idleSince() const {
    return !m_draining && !m_closed && m_buffer.isEmpty() && m_idleSince > 0 ? m_idleSince : -1;
}

bool HttpConnection::send(const QByteArray& bytes) {
    m_channel.write(bytes);
    if (m_channel.gone())
        m_closed = true;
    return !m_closed;
}

// Marked before an answer that closes goes out: what follows it (a body, a pipelined request) is
// never read as a request.
void HttpConnection::startDraining() {
    if (m_draining)
        return;
    m_draining = true;
    m_buffer.clear();
    m_deadline = m_now + kClosingGraceMs;
}

// The last answer goes out, then our side closes while whatever the client still sends is read
// and thrown away: closing with unread bytes would reset the connection, and a client still
// sending would lose the answer. The client's own close, or the grace time, ends it.
void HttpConnection::drain() {
    startDraining();
    m_channel.read(m_channel.bytesAvailable());
    if (!m_halfClosed && m_channel.bytesToWrite() == 0) {
        m_halfClosed = true;
        m_channel.shutdownWrite();
    }
}

void HttpConnection::timedOut(qint64 nowMs) {
    m_now = nowMs;
    if (m_closed)
        return;
    if (m_draining || m_channel.bytesToWrite() > 0) {
        m_closed = true;
        return;
    }
    // A request begun and not finished in time is told so; an idle connection just closes.
    const bool begun = !m_buffer.isEmpty() || m_channel.bytesAvailable() > 0;
    startDraining();
    if (begun && !send(responseBytes(failureResponse(408), false, false)))
        return;
    drain();
}

HttpConnection::Turn HttpConnection::pump(const Answer& answer, qint64 nowMs) {
    m_now = nowMs;
    if (m_closed)
        return Turn::Done;
    if (m_draining) {
        drain();
        return Turn::Done;
    }
    bool reparse = std::exchange(m_reparse, false);
    for (int answeredNow = 0;; ++answeredNow) {
        m_waiting = m_channel.bytesToWrite() > kOutputBacklog;
        if (m_waiting || answeredNow == kAnswersPerTurn) {
            m_reparse = !m_buffer.isEmpty();
            return answeredNow == kAnswersPerTurn ? Turn::Again : Turn::Done;
        }
        const qsizetype room = readLimit() - m_buffer.size();
        QByteArray fresh;
        if (room > 0 && m_channel.bytesAvailable() > 0)
            fresh = m_channel.read(room);
        m_buffer += fresh;
        // A head ends with a line end: bytes without one cannot complete it, so a client that
        // sends one byte at a time does not make the connection read its buffer again for each.
        if (m_buffer.isEmpty() || (!reparse && !fresh.contains('\n') && m_buffer.size() < m_limits.headLimit))
            return Turn::Done;
        const ParsedHead parsed = parseRequestHead(m_buffer, m_limits.headLimit);
        if (parsed.state == ParsedHead::Incomplete)
            return Turn::Done;
        if (parsed.state == ParsedHead::Failed) {
            startDraining();
            if (send(responseBytes(failureResponse(parsed.status), false, false)))
                drain();
            return Turn::Done;
        }
        m_buffer.remove(0, parsed.consumed);
        reparse = !m_buffer.isEmpty();
        const HttpResponse response = answer(parsed.head);
        const bool keepAlive = parsed.head.keepAlive && !response.close;
        if (!keepAlive)
            startDraining();
        ++m_answered;
        if (!send(responseBytes(response, parsed.head.method == "HEAD", keepAlive)))
            return Turn::Done;
        if (!keepAlive) {
            drain();
            return Turn::Done;
        }
        m_deadline = nowMs + m_limits.requestTimeoutMs;
        m_idleSince = m_buffer.isEmpty() ? nowMs : 0;
    }
}
