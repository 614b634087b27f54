// The downloader against a server on 127.0.0.1: bodies with and without a declared length
// arrive whole and byte for byte, with progress on the way; every failure (error status, an
// answer that is not the whole file, refused connection, a server that dies, stalls or trickles
// mid-body, a body over the cap, a file that cannot be created) is reported and leaves the local file exactly as it was, with no
// temporary file behind. ReadURL, which shares the downloader's request, reads a whole text.

#include "tests/support/TestHttpServer.h"
#include "data/Downloader.h"
#include "data/WebRequest.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registers the two enums so they can be QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Route::Framing)
Q_DECLARE_METATYPE(DownloadFailure)

namespace {

// Upper bound in milliseconds for each wait; a passing run finishes long before it.
constexpr int kWait = 30000;

// The fixed seed makes each body the same on every run, and bounded(256) produces every byte value
// including zero, so byte-for-byte comparisons catch any change to the data.
QByteArray randomBytes(int size, quint32 seed) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : out)
        c = char(gen.bounded(256));
    return out;
}

// An unreadable file gives "<missing>", so a comparison can tell a missing file from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failing QVERIFY returns only from this helper; the test that called it carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList filesIn(const QString& folder) {
    // Hidden files are listed too, so a leftover temporary file shows up even when its name starts
    // with a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Written to the target before a download, to check that a failure leaves it and a success
// replaces it.
const QByteArray kOlder = "the archive of the previous update";

} // namespace

class TestDownloader : public QObject {
    Q_OBJECT
private slots:
    void percent_data();
    void percent();
    void fetchesWholeBody_data();
    void fetchesWholeBody();
    void followsRedirect();
    void failureKeepsOlderFile_data();
    void failureKeepsOlderFile();
    void transferCutShort_data();
    void transferCutShort();
    void localFileCannotBeCreated();
    void destroyedMidTransfer();
    void blockingHelper();
    void readUrlReturnsBodyAndFailsOnError();
};

void TestDownloader::percent_data() {
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expected");
    QTest::newRow("quarter") << qint64(250) << qint64(1000) << 25;
    QTest::newRow("truncated, not rounded") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("complete") << qint64(1000) << qint64(1000) << 100;
    QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 0;
    // 3 GiB of 4 GiB gives 75, so the division must not overflow 32 bits.
    QTest::newRow("beyond 32 bits") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
    // A total of -1 or 0 gives -1, meaning no percentage.
    QTest::newRow("unknown length") << qint64(500) << qint64(-1) << -1;
    QTest::newRow("zero length") << qint64(500) << qint64(0) << -1;
}

void TestDownloader::percent() {
    QFETCH(qint64, read);
    QFETCH(qint64, total);
    QFETCH(int, expected);
    QCOMPARE(downloadPercent(read, total), expected);
}

void TestDownloader::fetchesWholeBody_data() {
    QTest::addColumn<Route::Framing>("framing");
    QTest::addColumn<bool>("hadOlder");
    QTest::newRow("declared length") << Route::Framing::Declared << false;
    QTest::newRow("declared length, replaces older file") << Route::Framing::Declared << true;
    QTest::newRow("length unknown, ends with the connection") << Route::Framing::ToClose << false;
    QTest::newRow("chunked") << Route::Framing::Chunked << true;
}

void TestDownloader::fetchesWholeBody() {
    QFETCH(Route::Framing, framing);
    QFETCH(bool, hadOlder);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    if (hadOlder)
        writeFile(target, kOlder);
    // Larger than one read chunk, so the body crosses several writes.
    const QByteArray body = randomBytes(700 * 1024, 7);
    TestHttpServer server;
    Route route;
    route.body = body;
    route.framing = framing;
    // The body goes out in six pieces, but after 100 KiB the server holds the rest back until
    // release().
    route.pieces = 6;
    route.holdAfter = 100 * 1024;
    server.route("/l_amat.zip", route);

    Downloader d;
    QSignalSpy progress(&d, &Downloader::progress);
    QSignalSpy finished(&d, &Downloader::finished);
    d.start(server.url("/l_amat.zip"), target);
    // The first progress report shows the transfer is under way while the server is holding back.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), kWait);
    // Part of the body is in, the rest is held back: the real name still shows what was there.
    QVERIFY(d.isRunning());
    // Mid-transfer the target still has its old bytes, or still does not exist, so the data must
    // be going to another file.
    QCOMPARE(readAll(target), hadOlder ? kOlder : QByteArray("<missing>"));
    server.release();
    QVERIFY(finished.wait(kWait));

    // finished carries success and an error text, and the error text is empty on success.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(d.succeeded());
    QVERIFY(readAll(target) == body);
    // Only the target remains in the folder, so the temporary file was renamed or removed.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("l_amat.zip")});
    QCOMPARE(server.lastUserAgent(), QByteArray("VER1010"));

    // Each progress report is (total, read). The total is the body size only when the length was
    // declared and is at most 0 otherwise; read rises with every report and ends at the full size.
    QVERIFY(progress.size() >= 2);
    const qint64 expectedLength = framing == Route::Framing::Declared ? body.size() : -1;
    qint64 previous = 0;
    for (const QList<QVariant>& report : std::as_const(progress)) {
        if (expectedLength > 0)
            QCOMPARE(report.at(0).toLongLong(), expectedLength);
        else
            QVERIFY(report.at(0).toLongLong() <= 0);
        QVERIFY(report.at(1).toLongLong() > previous);
        previous = report.at(1).toLongLong();
    }
    QCOMPARE(previous, qint64(body.size()));
}

void TestDownloader::followsRedirect() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("amateur.zip"));
    TestHttpServer server;
    // The 302 points to another path on the same server, so two requests must reach it.
    Route moved = Route::answer(302, "Found", "moved");
    moved.headers = {{"Location", server.url("/datafiles/amateur.zip").toEncoded()}};
    server.route("/old/amateur.zip", moved);
    Route real;
    real.body = randomBytes(5000, 3);
    server.route("/datafiles/amateur.zip", real);

    QString error;
    QVERIFY2(downloadFile(server.url("/old/amateur.zip"), target, &error), qPrintable(error));
    QVERIFY(readAll(target) == real.body);
    QCOMPARE(server.requests(), 2);
}

void TestDownloader::failureKeepsOlderFile_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<DownloadFailure>("failure");
    QTest::addColumn<QString>("says");
    QTest::newRow("404") << QByteArray("/missing.zip") << DownloadFailure::HttpStatus << QStringLiteral("404 Not Found");
    // The 500 route's reason phrase differs from the text checked, so only the code is required.
    QTest::newRow("500") << QByteArray("/broken.zip") << DownloadFailure::HttpStatus << QStringLiteral("500");
    // None of these is the whole file, though none is an error status.
    QTest::newRow("206 to a request for the whole file") << QByteArray("/partial.zip") << DownloadFailure::HttpStatus
                                                         << QStringLiteral("206 Partial Content");
    QTest::newRow("204") << QByteArray("/nothing.zip") << DownloadFailure::HttpStatus << QStringLiteral("204 No Content");
    QTest::newRow("304 to a request that named no copy") << QByteArray("/unasked.zip") << DownloadFailure::HttpStatus
                                                         << QStringLiteral("304 Not Modified");
    QTest::newRow("300 with no place to follow") << QByteArray("/choices.zip") << DownloadFailure::HttpStatus
                                                 << QStringLiteral("300 Multiple Choices");
    // A redirect to a file: URL ends as a Network failure naming "unknown protocol" and is not
    // read from disk.
    QTest::newRow("redirect to a local file") << QByteArray("/tofile.zip") << DownloadFailure::Network << QStringLiteral("unknown protocol");
    // An empty path means the row uses the server's refused address.
    QTest::newRow("connection refused") << QByteArray() << DownloadFailure::Network << QStringLiteral("refused");
    // An empty expected text matches any message, since every string contains the empty string.
    QTest::newRow("server dies mid-body") << QByteArray("/dies.zip") << DownloadFailure::Network << QString();
}

void TestDownloader::failureKeepsOlderFile() {
    QFETCH(QByteArray, path);
    QFETCH(DownloadFailure, failure);
    QFETCH(QString, says);
    // Short error pages arrive whole with their heads, as real servers send them; the transfer
    // must end without Qt's complaint of an error reported twice.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    TestHttpServer server;
    Route broken = Route::answer(500, "Internal Server Error", "<html>oops</html>");
    // One piece with no pause sends the whole error page at once.
    broken.pieces = 1;
    broken.pauseMs = 0;
    server.route("/broken.zip", broken);
    Route missing = Route::answer(404, "Not Found", "<html><body>Not Found</body></html>");
    missing.pieces = 1;
    missing.pauseMs = 0;
    // The fallback answers every unrouted path, /missing.zip among them.
    server.fallback(missing);
    Route partial = Route::answer(206, "Partial Content", randomBytes(3000, 6));
    partial.headers = {{"Content-Range", "bytes 0-2999/90000"}};
    server.route("/partial.zip", partial);
    server.route("/nothing.zip", Route::answer(204, "No Content", {}));
    server.route("/unasked.zip", Route::answer(304, "Not Modified", {}));
    server.route("/choices.zip", Route::answer(300, "Multiple Choices", "<html>pick one</html>"));
    Route toFile = Route::answer(302, "Found", "moved");
    toFile.headers = {{"Location", "file:///etc/hostname"}};
    server.route("/tofile.zip", toFile);
    Route dies;
    dies.body = randomBytes(30000, 5);
    // 100000 bytes are declared but only 30000 are sent, so the body ends early.
    dies.declaredLength = 100000;
    server.route("/dies.zip", dies);
    const QUrl url = path.isEmpty() ? TestHttpServer::refusedUrl() : server.url(path);

    // Each row runs twice against the same server: once over an older file and once with no file.
    for (bool hadOlder : {true, false}) {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("l_gmrs.zip"));
        if (hadOlder)
            writeFile(target, kOlder);
        Downloader d;
        QSignalSpy finished(&d, &Downloader::finished);
        d.start(url, target);
        QVERIFY(finished.wait(kWait));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QString error = finished.at(0).at(1).toString();
        // A body cut short may surface as a broken connection or as a short count; both are failures.
        if (path == "/dies.zip")
            QVERIFY2(d.failure() == DownloadFailure::Network || d.failure() == DownloadFailure::Incomplete, qPrintable(error));
        else
            QCOMPARE(d.failure(), failure);
        QVERIFY2(error.contains(says, Qt::CaseInsensitive), qPrintable(error));
        // The error text must name the address that was asked for.
        QVERIFY2(error.contains(url.toDisplayString()), qPrintable(error));
        QCOMPARE(d.errorText(), error);
        // After a failure the folder holds just the untouched older file, or nothing at all.
        QCOMPARE(filesIn(dir.path()), hadOlder ? QStringList{QStringLiteral("l_gmrs.zip")} : QStringList());
        if (hadOlder)
            QCOMPARE(readAll(target), kOlder);
    }
}

void TestDownloader::transferCutShort_data() {
    QTest::addColumn<Route::Framing>("framing");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<DownloadFailure>("failure");
    QTest::addColumn<QString>("says");
    // The declared length of 10000 is over the 3000-byte cap, and the unannounced body passes the
    // cap while being read; both give TooLarge.
    QTest::newRow("announced length over the cap") << Route::Framing::Declared << 4 << 15 << DownloadFailure::TooLarge
                                                   << QStringLiteral("larger than the 3000 bytes allowed");
    QTest::newRow("unannounced body grows past the cap") << Route::Framing::ToClose << 4 << 15 << DownloadFailure::TooLarge
                                                         << QStringLiteral("larger than the 3000 bytes allowed");
    // 8 bytes every 40 ms: a byte comes often enough for any stall timeout, never enough to finish.
    QTest::newRow("a trickle below the minimum rate") << Route::Framing::Declared << 1250 << 40 << DownloadFailure::TooSlow
                                                      << QStringLiteral("too slow");
    // 2000 bytes, then the server holds the rest for good: the stall timeout ends it.
    QTest::newRow("a server that stops sending") << Route::Framing::Declared << 1 << 0 << DownloadFailure::Network
                                                 << QStringLiteral("nothing arrived");
}

void TestDownloader::transferCutShort() {
    QFETCH(Route::Framing, framing);
    QFETCH(int, pieces);
    QFETCH(int, pauseMs);
    QFETCH(DownloadFailure, failure);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    writeFile(target, kOlder);
    TestHttpServer server;
    Route route;
    route.body = randomBytes(10000, 21);
    route.framing = framing;
    route.pieces = pieces;
    route.pauseMs = pauseMs;
    // Only the stall row holds back the rest of the body, and it gets a 500 ms stall timeout; the
    // other rows get a minimum rate.
    const bool stalls = failure == DownloadFailure::Network;
    if (stalls)
        route.holdAfter = 2000;   // never released
    server.route("/l_amat.zip", route);

    Downloader d;
    // 1 << 20 is far above the 10000-byte body, so only the TooLarge row can hit the cap.
    d.setMaximumSize(failure == DownloadFailure::TooLarge ? 3000 : 1 << 20);
    if (stalls)
        d.setStallTimeout(500);
    else
        d.setMinimumRate(1000, 600);
    QSignalSpy finished(&d, &Downloader::finished);
    d.start(server.url("/l_amat.zip"), target);
    QVERIFY(finished.wait(kWait));
    QCOMPARE(d.failure(), failure);
    QVERIFY2(d.errorText().contains(says), qPrintable(d.errorText()));
    // Fewer than 10000 bytes read shows the transfer ended early, not after the whole body.
    QVERIFY(d.bytesRead() < route.body.size());
    QCOMPARE(readAll(target), kOlder);
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("l_amat.zip")});
}

void TestDownloader::localFileCannotBeCreated() {
    QTemporaryDir dir;
    // The folders in this path do not exist, so the local file cannot be created.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/l_amat.zip"));
    TestHttpServer server;
    Route ok;
    ok.body = "PK";
    server.route("/l_amat.zip", ok);

    Downloader d;
    QSignalSpy finished(&d, &Downloader::finished);
    d.start(server.url("/l_amat.zip"), target);
    // The end comes from the event loop, so a caller that connects after start() still hears it.
    QCOMPARE(finished.size(), 0);
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(d.failure(), DownloadFailure::LocalFile);
    QVERIFY2(d.errorText().contains(target), qPrintable(d.errorText()));
    // No request reached the server, so the local file is opened before anything is sent.
    QCOMPARE(server.requests(), 0);
    QVERIFY(!QFile::exists(target));
}

void TestDownloader::destroyedMidTransfer() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    TestHttpServer server;
    Route held;
    held.body = randomBytes(50000, 11);
    held.holdAfter = 10000;
    server.route("/l_amat.zip", held);

    // Held in a unique_ptr so reset() can destroy the downloader while the body is still held
    // back.
    auto d = std::make_unique<Downloader>();
    QSignalSpy progress(d.get(), &Downloader::progress);
    QSignalSpy finished(d.get(), &Downloader::finished);
    d->start(server.url("/l_amat.zip"), target);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), kWait);
    d.reset();
    server.release();
    // Whatever the server still sends arrives nowhere; its answer ends when it sees the client gone.
    QTRY_COMPARE_WITH_TIMEOUT(server.answersEnded(), 1, kWait);
    // A downloader destroyed mid-transfer emits no finished and leaves no file, temporary or
    // final.
    QCOMPARE(finished.size(), 0);
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void TestDownloader::blockingHelper() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("amateur.zip"));
    TestHttpServer server;
    Route ok;
    ok.body = randomBytes(40000, 13);
    server.route("/datafiles/amateur.zip", ok);

    QList<qint64> seen;
    // Starts non-empty so the check below shows that a successful call clears it.
    QString error = QStringLiteral("untouched");
    QVERIFY(downloadFile(server.url("/datafiles/amateur.zip"), target, &error,
                         [&](qint64 total, qint64 read) { seen.append(read); QCOMPARE(total, qint64(40000)); }));
    QCOMPARE(error, QString());
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), qint64(40000));
    QVERIFY(readAll(target) == ok.body);

    // A 404 returns false, puts the status in the error text and creates no file.
    QVERIFY(!downloadFile(server.url("/nothing-here.zip"), dir.filePath(QStringLiteral("x.zip")), &error));
    QVERIFY2(error.contains(QStringLiteral("404")), qPrintable(error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.zip"))));
}

void TestDownloader::readUrlReturnsBodyAndFailsOnError() {
    QByteArray body(2500, 'x');
    body[0] = '\x93';   // a byte of the 8-bit code page
    // This server answers every path with the given status and body.
    TestHttpServer ok(200, body);
    const QString text = ReadURL(ok.base() + QStringLiteral("/files/x.version"));
    // A body that is not valid UTF-8 is decoded one character per byte, so 2500 bytes give 2500
    // characters and the first byte becomes U+201C.
    QCOMPARE(text.size(), 2500);
    QCOMPARE(text.at(0), QChar(0x201C));
    QCOMPARE(ok.lastUserAgent(), QByteArray("VER1010"));
    QVERIFY(ok.request().contains("Cache-Control: no-cache"));
    // A body that is valid UTF-8 is decoded as UTF-8, so the two-byte sequence becomes one
    // character.
    TestHttpServer utf8(200, "99.0\xC2\xB7" "1");
    QCOMPARE(ReadURL(utf8.base() + QStringLiteral("/files/x.version")), QStringLiteral("99.0\u00B71"));

    TestHttpServer missing(404, "nope");
    const QString address = missing.base() + QStringLiteral("/files/x.version");
    // An error status throws UrlError whose text is "Cannot open URL " followed by the address; a
    // refused connection throws too.
    try {
        ReadURL(address);
        QFAIL("an error status must fail");
    } catch (const UrlError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open URL ") + address);
    }
    QVERIFY_THROWS_EXCEPTION(UrlError, ReadURL(TestHttpServer::refusedUrl().toString()));
}

// The object is created without a parent, so the caller must delete it.
QObject* makeTestDownloader() { return new TestDownloader; }

#include "tst_downloader.moc"
