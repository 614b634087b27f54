#include "service/LookupService.h"

#include "core/Database.h"
#include "core/FileIdentity.h"
#include "lookup/CallLookup.h"
#include "service/HttpConnection.h"
#include "service/HttpRequest.h"
#include "service/LookupRoutes.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// The socket as a connection sees it.
class SocketChannel : public HttpChannel {
public:
    explicit SocketChannel(QTcpSocket* socket) : m_socket(socket) {}
    qint64 bytesAvailable() const override { return m_socket->bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override { return m_socket->read(maxBytes); }
    void write(const QByteArray& bytes) override {
        m_socket->write(bytes);
        // Out now rather than at the next turn of the loop: a client that closes its side right
        // after asking still gets the answer.
        m_socket->flush();
    }
    qint64 bytesToWrite() const override { return m_socket->bytesToWrite(); }
    void shutdownWrite() override { ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR); }
    bool gone() const override { return m_gone; }
    void setGone() { m_gone = true; }

private:
    QTcpSocket* m_socket;
    bool m_gone = false;
};

// A worker adopts connections from the acceptor and owns the data side: the read-only
// connections to the databases, opened afresh when the files change. Each client connection is
// an HttpConnection; the worker only turns socket events and timers into its calls.
class Worker : public QObject {
public:
    Worker(LookupDataFiles files, LookupServiceLimits limits, std::shared_ptr<LookupService::Shared> shared)
        : m_files(std::move(files)), m_limits(limits), m_shared(std::move(shared)) {}
    ~Worker() override { shutdown(); }

    void adopt(qintptr descriptor) {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            // Qt does not close a descriptor it could not take.
            delete socket;
            ::close(int(descriptor));
            --m_shared->open;
            return;
        }
        auto c = std::make_shared<Connection>();
        c->channel = std::make_unique<SocketChannel>(socket);
        c->http = std::make_unique<HttpConnection>(*c->channel, HttpConnectionLimits{m_limits.headLimit, m_limits.requestTimeoutMs}, now());
        socket->setReadBufferSize(c->http->readLimit());
        c->deadline = new QTimer(socket);
        c->deadline->setSingleShot(true);
        m_connections.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
        connect(c->deadline, &QTimer::timeout, this, [this, socket] { timedOut(socket); });
        pump(socket);
    }

    // The connection that has waited longest for its next request, as ms since the epoch of its
    // last answer; -1 when every connection of this worker is in the middle of a request.
    qint64 longestIdleSince() const {
        qint64 oldest = -1;
        for (const auto& c : m_connections) {
            const qint64 since = c->http->idleSince();
            if (since > 0 && (oldest < 0 || since < oldest))
                oldest = since;
        }
        return oldest;
    }

    // Closes that connection to make room for a new one; false when there is none.
    bool closeLongestIdle() {
        QTcpSocket* chosen = nullptr;
        qint64 oldest = -1;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            const qint64 since = it.value()->http->idleSince();
            if (since > 0 && (oldest < 0 || since < oldest)) {
                oldest = since;
                chosen = it.key();
            }
        }
        if (!chosen)
            return false;
        drop(chosen);
        return true;
    }

    void shutdown() {
        const QList<QTcpSocket*> sockets = m_connections.keys();
        for (QTcpSocket* s : sockets)
            drop(s);
        m_lookup.reset();
        m_licences.reset();
        m_zips.reset();
    }

private:
    struct Connection {
        std::unique_ptr<SocketChannel> channel;
        std::unique_ptr<HttpConnection> http;
        QTimer* deadline = nullptr;
        bool pumping = false;   // flush() reports bytes written at once: no second pump inside the first
    };

    void drop(QTcpSocket* socket) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // A pump under way keeps its connection until it returns; it sees the channel gone.
        it.value()->channel->setGone();
        m_connections.erase(it);
        --m_shared->open;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    // After each call: a closed connection goes, an open one waits for its deadline.
    void settle(QTcpSocket* socket, Connection& c) {
        if (c.channel->gone())
            return;
        if (c.http->phase() == HttpConnection::Phase::Closed) {
            drop(socket);
            return;
        }
        c.deadline->start(int(std::clamp<qint64>(c.http->deadline() - now(), 0, std::numeric_limits<int>::max())));
    }

    void timedOut(QTcpSocket* socket) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        const std::shared_ptr<Connection> c = it.value();
        c->http->timedOut(now());
        settle(socket, *c);
    }

    void pump(QTcpSocket* socket) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end() || it.value()->pumping)
            return;
        const std::shared_ptr<Connection> c = it.value();
        c->pumping = true;
        const HttpConnection::Turn turn = c->http->pump(
            [this](const HttpRequestHead& head) {
                // Counted before the answer goes: a client that has it may ask how many there were.
                ++m_shared->answered;
                return answerRequest(head, [this](const QString& call) { return find(call); });
            },
            now());
        c->pumping = false;
        // One client's pipelined requests do not keep the others of this worker waiting.
        if (turn == HttpConnection::Turn::Again && !c->channel->gone())
            QMetaObject::invokeMethod(this, [this, socket] { pump(socket); }, Qt::QueuedConnection);
        settle(socket, *c);
    }

    HamDbRecord find(const QString& call) {
        const FileIdentity licences = FileIdentity::of(m_files.licences), zips = FileIdentity::of(m_files.zips);
        if (!m_lookup || licences != m_licencesId || zips != m_zipsId) {
            m_lookup.reset();
            m_licences = std::make_unique<Database>();
            m_zips = std::make_unique<Database>();
            if (!licences.exists || !zips.exists)
                throw DatabaseError(QStringLiteral("The data files are not there"));
            m_licences->openReadOnly(m_files.licences);
            m_zips->openReadOnly(m_files.zips);
            // A writer (daily changes) holds its lock for a moment only; a client waits less than
            // the window would, and the program's closing never waits long for the service.
            m_licences->exec(QStringLiteral("PRAGMA busy_timeout=1000"));
            m_lookup = std::make_unique<CallLookup>(*m_licences, *m_zips);
            m_licencesId = licences;
            m_zipsId = zips;
        }
        try {
            return m_lookup->find(call);
        } catch (...) {
            // Opened afresh at the next request: the file may have been replaced or repaired.
            m_lookup.reset();
            throw;
        }
    }

    LookupDataFiles m_files;
    LookupServiceLimits m_limits;
    std::shared_ptr<LookupService::Shared> m_shared;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> m_connections;
    std::unique_ptr<Database> m_licences, m_zips;
    std::unique_ptr<CallLookup> m_lookup;
    FileIdentity m_licencesId, m_zipsId;
};

class DescriptorServer : public QTcpServer {
public:
    explicit DescriptorServer(std::function<void(qintptr)> take, QObject* parent) : QTcpServer(parent), m_take(std::move(take)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

class Acceptor : public QObject {
public:
    Acceptor(std::vector<QObject*> workers, int maxConnections, std::shared_ptr<LookupService::Shared> shared)
        : m_workers(std::move(workers)), m_max(maxConnections), m_shared(std::move(shared)) {}

    // Returns the port listened on, or 0 with `problem` set.
    quint16 listen(quint16 port, QString& problem) {
        auto take = [this](qintptr d) { accept(d); };
        auto* v4 = new DescriptorServer(take, this);
        if (!v4->listen(QHostAddress(QHostAddress::LocalHost), port)) {
            problem = v4->serverError() == QAbstractSocket::AddressInUseError
                          ? lookupPortInUseText(port)
                          : QStringLiteral("Look-up service: cannot listen on port %1: %2").arg(port).arg(v4->errorString());
            delete v4;
            return 0;
        }
        const quint16 chosen = v4->serverPort();
        auto* v6 = new DescriptorServer(take, this);
        if (!v6->listen(QHostAddress(QHostAddress::LocalHostIPv6), chosen)) {
            // A machine without IPv6 is served on 127.0.0.1 alone; another program on [::1] of the
            // same port would take some of our clients, so that counts as the port in use.
            const bool inUse = v6->serverError() == QAbstractSocket::AddressInUseError;
            delete v6;
            if (inUse) {
                delete v4;
                problem = lookupPortInUseText(chosen);
                return 0;
            }
        }
        return chosen;
    }

    void close() {
        for (QTcpServer* s : findChildren<QTcpServer*>())
            delete s;
    }

private:
    void accept(qintptr descriptor) {
        if (m_shared->open.load() >= m_max && !makeRoom()) {
            // Every connection is in the middle of a request: this client hears why, and when to
            // try again, instead of a bare close.
            const QByteArray busy = responseBytes(failureResponse(503), false, false);
            [[maybe_unused]] const ssize_t sent = ::send(int(descriptor), busy.constData(), size_t(busy.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            ::close(int(descriptor));
            return;
        }
        ++m_shared->open;
        QObject* worker = m_workers[m_next++ % m_workers.size()];
        QMetaObject::invokeMethod(worker, [worker, descriptor] { static_cast<Worker*>(worker)->adopt(descriptor); }, Qt::QueuedConnection);
    }

    // At the bound, the connection that has waited longest for its next request (a client that
    // holds connections open without using them) gives way to the new one.
    bool makeRoom() {
        Worker* best = nullptr;
        qint64 oldest = -1;
        for (QObject* o : m_workers) {
            auto* w = static_cast<Worker*>(o);
            qint64 since = -1;
            QMetaObject::invokeMethod(w, [w, &since] { since = w->longestIdleSince(); }, Qt::BlockingQueuedConnection);
            if (since > 0 && (oldest < 0 || since < oldest)) {
                oldest = since;
                best = w;
            }
        }
        bool closed = false;
        if (best)
            QMetaObject::invokeMethod(best, [best, &closed] { closed = best->closeLongestIdle(); }, Qt::BlockingQueuedConnection);
        return closed;
    }

    std::vector<QObject*> m_workers;
    int m_max;
    std::shared_ptr<LookupService::Shared> m_shared;
    size_t m_next = 0;
};

} // namespace

QString lookupPortInUseText(quint16 port) { return QStringLiteral("Look-up service: port %1 is in use").arg(port); }

LookupService::LookupService(LookupDataFiles files, LookupServiceLimits limits) : m_files(std::move(files)), m_limits(limits) {}

LookupService::~LookupService() { stop(); }

QString LookupService::start(quint16 port) {
    stop();
    const int workers = m_limits.workers > 0 ? m_limits.workers : std::max(2, QThread::idealThreadCount());
    auto startThread = [this](const char* name) {
        auto* t = new QThread;
        t->setObjectName(QLatin1String(name));
        t->start();
        m_threads.push_back(t);
        return t;
    };
    for (int i = 0; i < workers; ++i) {
        auto* w = new Worker(m_files, m_limits, m_shared);
        w->moveToThread(startThread("lookup-service-worker"));
        m_workers.push_back(w);
    }
    auto* acceptor = new Acceptor(m_workers, m_limits.maxConnections, m_shared);
    acceptor->moveToThread(startThread("lookup-service-accept"));
    m_acceptor = acceptor;
    QString problem;
    quint16 chosen = 0;
    QMetaObject::invokeMethod(acceptor, [&] { chosen = acceptor->listen(port, problem); }, Qt::BlockingQueuedConnection);
    if (chosen == 0) {
        stop();
        return problem;
    }
    m_port = chosen;
    return {};
}

void LookupService::stop() {
    // The acceptor first, so no connection arrives for a worker that is going; then each worker
    // closes its connections (after taking the ones already handed to it) on its own thread.
    if (m_acceptor) {
        auto* acceptor = static_cast<Acceptor*>(m_acceptor);
        QMetaObject::invokeMethod(acceptor, [acceptor] { acceptor->close(); delete acceptor; }, Qt::BlockingQueuedConnection);
        m_acceptor = nullptr;
    }
    for (QObject* w : m_workers) {
        auto* worker = static_cast<Worker*>(w);
        QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    }
    m_workers.clear();
    for (QThread* t : m_threads) {
        t->quit();
        t->wait();
        delete t;
    }
    m_threads.clear();
    m_port = 0;
}
