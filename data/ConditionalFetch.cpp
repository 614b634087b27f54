#include "data/ConditionalFetch.h"

#include "data/Downloader.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QTimeZone>
#include <QTimer>

namespace {

// A state file is a few hundred bytes; anything much larger is not one of ours.
constexpr qint64 kMaxStateBytes = 1024 * 1024;

// The longest validator kept; a longer one is no tag a file server makes, and costs a download.
constexpr qsizetype kMaxValidator = 512;

// An ETag goes back as If-None-Match, where a list or "*" matches more than the copy it came with
// (with "*" the server answers 304 to every later question): only a single entity tag is kept.
QByteArray entityTag(const QByteArray& value) {
    const QByteArray tag = value.trimmed();
    const qsizetype open = tag.startsWith("W/") ? 2 : 0;
    if (tag.size() > kMaxValidator || tag.size() < open + 2 || tag[open] != '"' || !tag.endsWith('"'))
        return {};
    for (qsizetype i = open + 1; i < tag.size() - 1; ++i) {
        const auto c = static_cast<unsigned char>(tag[i]);
        if (c <= 0x20 || c == '"' || c == 0x7F)
            return {};
    }
    return tag;
}

// A Last-Modified goes back as If-Modified-Since, and the server answers 304 to every copy not
// newer than it: a date not reached yet (a server clock set wrong) would hide each change until
// then. Only a date that reads as one and has passed is kept.
QByteArray pastHttpDate(const QByteArray& value) {
    QByteArray text = value.trimmed();
    if (text.size() > kMaxValidator || !text.endsWith(" GMT"))
        return {};
    text.chop(4);
    QDateTime t = QLocale(QLocale::English).toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    if (!t.isValid())
        return {};
    t.setTimeZone(QTimeZone::utc());
    return t > QDateTime::currentDateTimeUtc() ? QByteArray() : httpDate(t);
}

} // namespace

void FetchState::load() {
    m_entries.clear();
    // Only a regular file: opening a FIFO (or a link to one) for reading waits for a writer.
    QFile f(m_file);
    if (m_file.isEmpty() || !QFileInfo(m_file).isFile() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxStateBytes)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(kMaxStateBytes));
    const QJsonObject all = doc.object().value(QStringLiteral("urls")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        FetchValidators v;
        v.lastModified = pastHttpDate(o.value(QStringLiteral("lastModified")).toString().toLatin1());
        v.etag = entityTag(o.value(QStringLiteral("etag")).toString().toLatin1());
        // A number beyond 64 bits (a damaged file) reads as absent rather than as whatever an
        // out-of-range conversion would make of it.
        v.size = o.value(QStringLiteral("size")).toInteger(-1);
        v.modified = o.value(QStringLiteral("modified")).toInteger(0);
        if (v.size >= 0 && (!v.lastModified.isEmpty() || !v.etag.isEmpty()))
            m_entries.insert(it.key(), v);
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("pending")).toArray())
        if (v.isString())
            m_pending.insert(v.toString());
}

bool FetchState::save() const {
    if (m_file.isEmpty())
        return false;
    QJsonObject all;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        QJsonObject o;
        o.insert(QStringLiteral("lastModified"), QString::fromLatin1(it->lastModified));
        o.insert(QStringLiteral("etag"), QString::fromLatin1(it->etag));
        o.insert(QStringLiteral("size"), double(it->size));
        o.insert(QStringLiteral("modified"), double(it->modified));
        all.insert(it.key(), o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("urls"), all);
    root.insert(QStringLiteral("pending"), QJsonArray::fromStringList(QStringList(m_pending.begin(), m_pending.end())));
    QSaveFile f(m_file);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(root).toJson());
    return f.commit();
}

FetchValidators FetchState::validatorsFor(const QString& url, const QString& localFile) const {
    const auto it = m_entries.find(url);
    const QFileInfo info(localFile);
    if (it == m_entries.end() || !info.isFile() || info.size() != it->size
        || info.lastModified().toMSecsSinceEpoch() != it->modified)
        return {};
    return *it;
}

void FetchState::remember(const QString& url, const QString& localFile, const QByteArray& lastModified, const QByteArray& etag) {
    const QFileInfo info(localFile);
    FetchValidators v;
    v.lastModified = pastHttpDate(lastModified);
    v.etag = entityTag(etag);
    v.size = info.size();
    v.modified = info.lastModified().toMSecsSinceEpoch();
    if (!info.isFile() || (v.lastModified.isEmpty() && v.etag.isEmpty())) {
        m_entries.remove(url);
        return;
    }
    m_entries.insert(url, v);
}

void FetchState::forget(const QString& url) { m_entries.remove(url); }

void FetchState::setPending(const QString& url, bool pending) {
    if (pending)
        m_pending.insert(url);
    else
        m_pending.remove(url);
}

QByteArray httpDate(const QDateTime& t) {
    return QLocale(QLocale::English).toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";
}

FetchOutcome fetchIfChanged(const QString& url, const QString& localFile, FetchState& state, JobControl* control,
                            const QByteArray& ifModifiedSince, qint64 maximumSize) {
    const FetchValidators known = state.validatorsFor(url, localFile);
    Downloader downloader;
    downloader.setMaximumSize(maximumSize);
    if (!known.etag.isEmpty() || !known.lastModified.isEmpty())
        downloader.setConditions(known.lastModified, known.etag);
    else
        downloader.setConditions(ifModifiedSince, {});
    QEventLoop loop;
    QObject::connect(&downloader, &Downloader::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    bool cancelled = false;
    if (control) {
        QObject::connect(&poll, &QTimer::timeout, &downloader, [&] {
            if (control->isCancelled() && !cancelled) {
                cancelled = true;
                downloader.abort();
            }
        });
        poll.start(50);
    }
    downloader.start(QUrl(url), localFile);
    loop.exec();
    if (cancelled)
        throw JobCancelled();

    FetchOutcome out;
    out.status = downloader.status();
    if (downloader.succeeded() && downloader.notModified()) {
        out.kind = FetchOutcome::Kind::NotModified;
    } else if (downloader.succeeded()) {
        out.kind = FetchOutcome::Kind::Fetched;
        state.remember(url, localFile, downloader.lastModified(), downloader.etag());
    } else if (out.status == 404 || out.status == 410) {
        out.kind = FetchOutcome::Kind::NotPublished;
        state.forget(url);
    } else {
        out.kind = FetchOutcome::Kind::Failed;
        out.error = downloader.errorText();
        out.localFile = downloader.failure() == DownloadFailure::LocalFile;
    }
    return out;
}
