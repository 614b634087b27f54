#pragma once
// Fetching an archive only when the server's copy changed. FetchState remembers, per address, the
// validators the server sent with the copy kept on disk (Last-Modified, ETag) and that copy's size
// and time, in "fetch-state.json" beside the licence data. It is a cache: a state that is lost,
// damaged or describes another file than the one on disk is not used, which costs one download
// and never skips a change; validators that would match more than the copy they came with (an
// ETag list or "*", a Last-Modified not reached yet) are not kept. fetchIfChanged asks with
// If-None-Match / If-Modified-Since when the kept copy is the one described, and says what came
// back by the HTTP status: a new body, 304 (nothing new), 404 (not published), or a failure in words.
// Collaborators: Downloader (the transfer), JobControl (a cancel aborts it), LicenceUpdater.

#include "core/Job.h"
#include "data/Downloader.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

struct FetchValidators {
    QByteArray lastModified;
    QByteArray etag;
    qint64 size = -1;        // the kept copy these describe
    qint64 modified = 0;     // its modification time, ms since the epoch
};

class FetchState {
public:
    FetchState() = default;
    explicit FetchState(const QString& file) : m_file(file) { load(); }
    QString fileName() const { return m_file; }
    void load();
    // Written whole or not at all; false when it could not be written (a cache: nothing is lost).
    bool save() const;

    // The validators of the copy at `localFile`, when they describe it as it is now.
    FetchValidators validatorsFor(const QString& url, const QString& localFile) const;
    void remember(const QString& url, const QString& localFile, const QByteArray& lastModified, const QByteArray& etag);
    void forget(const QString& url);
    // A copy fetched but not loaded yet (a load that failed after it): it is loaded at the next
    // run even though the server then has nothing newer.
    void setPending(const QString& url, bool pending);
    bool isPending(const QString& url) const { return m_pending.contains(url); }

private:
    QString m_file;
    QHash<QString, FetchValidators> m_entries;
    QSet<QString> m_pending;
};

struct FetchOutcome {
    enum class Kind { Fetched, NotModified, NotPublished, Failed };
    Kind kind = Kind::Failed;
    int status = 0;          // HTTP status; 0 when no answer came (host not found, refused, timed out)
    QString error;           // Failed: why, in plain words
    bool localFile = false;  // Failed here: the copy could not be written (the server may be fine)
    bool reached() const { return status != 0; }
};

// An HTTP date ("Sun, 06 Nov 2026 08:49:37 GMT") for If-Modified-Since.
QByteArray httpDate(const QDateTime& t);

// Fetches `url` into `localFile` (replaced only by a whole body), conditionally when the state
// holds validators of the copy there; `ifModifiedSince` is used when it holds none and the caller
// knows the date of what it has. The state is updated (remembered on a new body, forgotten on a
// 404). A cancel of `control` aborts the transfer and throws JobCancelled. A body larger than
// `maximumSize` is a failure and kept nowhere. Runs its own event loop: callable on any thread.
FetchOutcome fetchIfChanged(const QString& url, const QString& localFile, FetchState& state, JobControl* control = nullptr,
                            const QByteArray& ifModifiedSince = {}, qint64 maximumSize = Downloader::kDefaultMaximumSize);
