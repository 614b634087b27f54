// The download window offscreen, against the test server: its controls, the labels and the
// bar while a transfer runs, no percentage when the length is unknown, closing refused until the
// end but Cancel stopping a trickle, closing by itself after success, and the error box then
// closing after failure.

#include "tests/support/WidgetLookup.h"
#include "tests/support/TestHttpServer.h"
#include "data/Downloader.h"
#include "data/TfrmFileDownload.h"
#include "ui/MessageDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Timeout in milliseconds for every QTRY wait below; each waited-on condition is expected well
// before it, so reaching it means the window stalled.
constexpr int kWait = 30000;


// Reads the text of the named QLabel child of the window, so checks can name labels as the window
// lays them out.
QString text(QWidget& w, const char* name) { return child<QLabel>(w, name)->text(); }

// Returns a "<missing>" marker instead of an empty array when the file can't be opened, so a
// missing download never compares equal to a body.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds a body of exactly size bytes from "0,1,2,..." and cuts it at size; for example body(5)
// gives "0,1,2". Every position differs from its neighbours, so lost or reordered bytes make the
// saved file differ.
QByteArray body(int size) {
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += QByteArray::number(i) + ',';
    out.truncate(size);
    return out;
}

} // namespace

// Each slot with a _data partner runs once per row that partner adds.
class TestDownloadWindow : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void progressAndRefusedClose_data();
    void progressAndRefusedClose();
    void escapeCancels();
    void unknownLengthShowsNoPercentage();
    void failureShowsErrorThenCloses_data();
    void failureShowsErrorThenCloses();
    void destroyedMidTransfer();
    void cancelStopsATrickle();
};

// The owner is shown with its own geometry so the centring check below has a real frame to measure
// against.
void TestDownloadWindow::controls() {
    QWidget owner;
    owner.setGeometry(60, 40, 700, 500);
    owner.show();
    // Port 1 on the loopback address and a path under a missing folder give an address that can't
    // be served and a file that can't be written.
    TfrmFileDownload w(&owner, QStringLiteral("http://127.0.0.1:1/x.zip"), QStringLiteral("/nowhere/x.zip"));
    QCOMPARE(w.windowTitle(), QStringLiteral("File Downloader"));
    QCOMPARE(text(w, "lblRequestedFile"), QStringLiteral("Requested File: "));
    QCOMPARE(text(w, "lblLocalFilename"), QStringLiteral("Local Filename:"));
    QCOMPARE(text(w, "lblTotalBytesCaption"), QStringLiteral("Total Bytes:"));
    QCOMPARE(text(w, "lblTransferedCaption"), QStringLiteral("Bytes Transfered:"));
    QCOMPARE(child<QLabel>(w, "lblLocalFilename")->buddy(), child<QLabel>(w, "lclFile"));
    QCOMPARE(text(w, "reqFile"), QStringLiteral("RemoteFileName"));
    QCOMPARE(text(w, "lclFile"), QStringLiteral("Localfilename"));
    QCOMPARE(text(w, "lblTotalBytes"), QStringLiteral("0"));
    QCOMPARE(text(w, "lblTransfered"), QStringLiteral("0"));
    QProgressBar* bar = child<QProgressBar>(w, "ProgressBar1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(!bar->isTextVisible());   // the labels tell the figures; the bar is plain
    QCOMPARE(child<QPushButton>(w, "btnCancel")->text(), QStringLiteral("Cancel"));
    // The window has a fixed size, since its smallest and largest sizes are equal.
    QCOMPARE(w.size(), QSize(645, 122));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // Not shown, nothing started: nothing holds the window open.
    QVERIFY(!w.isFinished());
    QVERIFY(w.close());

    // Shown, it sits over the middle of its owner (the local file fails at once and the
    // window goes again after its error box).
    ScopedDialogAnswers answers;
    w.open();
    const QPoint middle = owner.frameGeometry().center();
    QVERIFY(qAbs(w.frameGeometry().center().x() - middle.x()) <= 2);
    QVERIFY(qAbs(w.frameGeometry().center().y() - middle.y()) <= 2);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
}

// Each row gives the byte count where the server pauses and the bar value expected there: 250 of
// 1000 is 25, and 999 of 1000 is 99, so the bar rounds down and reaches 100 only at the end.
void TestDownloadWindow::progressAndRefusedClose_data() {
    QTest::addColumn<int>("heldAt");
    QTest::addColumn<int>("percent");
    QTest::newRow("a quarter") << 250 << 25;
    QTest::newRow("999 of 1000") << 999 << 99;
}

void TestDownloadWindow::progressAndRefusedClose() {
    QFETCH(int, heldAt);
    QFETCH(int, percent);
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    TestHttpServer server;
    Route route;
    route.body = body(1000);
    // The server sends heldAt bytes of the 1000 and then waits until release(), so the window is
    // caught mid-transfer.
    route.holdAfter = heldAt;
    server.route("/download/pub/uls/complete/l_amat.zip", route);
    const QString url = server.url("/download/pub/uls/complete/l_amat.zip").toString();

    TfrmFileDownload w(nullptr, url, target);
    w.open();
    QCOMPARE(text(w, "reqFile"), url);
    QCOMPARE(text(w, "lclFile"), target);
    // Polling until the label shows heldAt means every byte sent before the pause has been
    // counted.
    QTRY_COMPARE_WITH_TIMEOUT(text(w, "lblTransfered"), QString::number(heldAt), kWait);
    QCOMPARE(text(w, "lblTotalBytes"), QStringLiteral("1000"));
    QCOMPARE(child<QProgressBar>(w, "ProgressBar1")->value(), percent);

    // The close button does not end a running transfer; a screen reader hears each value with its caption.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!w.isFinished());
    QCOMPARE(child<QLabel>(w, "lblTotalBytes")->accessibleName(), QStringLiteral("Total Bytes: 1000"));
    QCOMPARE(child<QLabel>(w, "reqFile")->accessibleName(), QStringLiteral("Requested File: ") + url);
    QCOMPARE(child<QProgressBar>(w, "ProgressBar1")->accessibleName(), QStringLiteral("Download progress"));

    // Lets the server send the rest of the body; the window then closes by itself with Accepted
    // and no box.
    server.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.succeeded());
    QCOMPARE(w.errorText(), QString());
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(child<QProgressBar>(w, "ProgressBar1")->value(), 100);
    QCOMPARE(text(w, "lblTransfered"), QStringLiteral("1000"));
    // The saved file must equal the whole served body byte for byte.
    QVERIFY(readAll(target) == route.body);
}

void TestDownloadWindow::escapeCancels() {
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    TestHttpServer server;
    Route route;
    route.body = body(1000);
    // The transfer pauses at 300 bytes so Escape reaches the window while the transfer is running.
    route.holdAfter = 300;
    server.route("/download/pub/uls/complete/l_amat.zip", route);
    TfrmFileDownload w(nullptr, server.url("/download/pub/uls/complete/l_amat.zip").toString(), target);
    w.open();
    QTRY_COMPARE_WITH_TIMEOUT(text(w, "lblTransfered"), QStringLiteral("300"), kWait);
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.cancelled());
    // Cancelling leaves no partial file at the target.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(answers.messages.isEmpty());
    // Releasing the paused answer last lets the server finish after the window is gone.
    server.release();
}

void TestDownloadWindow::unknownLengthShowsNoPercentage() {
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("amateur.zip"));
    TestHttpServer server;
    Route route;
    route.body = body(3000);
    // ToClose framing sends the body without a declared length and ends it by closing the
    // connection, so the window can't know the total.
    route.framing = Route::Framing::ToClose;
    route.holdAfter = 1200;
    server.route("/datafiles/amateur.zip", route);

    TfrmFileDownload w(nullptr, server.url("/datafiles/amateur.zip").toString(), target);
    QProgressBar* bar = child<QProgressBar>(w, "ProgressBar1");
    w.open();
    // With maximum 0 the bar shows activity without a figure; the byte labels stay at 0 even
    // though 1200 bytes have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() == 0, kWait);   // a busy bar, no figure
    QCOMPARE(text(w, "lblTotalBytes"), QStringLiteral("0"));
    QCOMPARE(text(w, "lblTransfered"), QStringLiteral("0"));
    QVERIFY(!w.close());

    server.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
    QVERIFY(w.succeeded());
    QVERIFY(answers.messages.isEmpty());
    QVERIFY(readAll(target) == route.body);
}

// Each row names how the download fails, the text the single error box must start with and a piece
// it must contain, matched without regard to case.
void TestDownloadWindow::failureShowsErrorThenCloses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("boxStarts");
    QTest::addColumn<QString>("boxSays");
    QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("The server answered 404 Not Found for http://127.0.0.1:")
                         << QStringLiteral("/l_gmrs.zip");
    QTest::newRow("server dies mid-body") << QStringLiteral("dies") << QStringLiteral("The download of http://127.0.0.1:")
                                          << QStringLiteral("/l_gmrs.zip");
    QTest::newRow("connection refused") << QStringLiteral("refused") << QStringLiteral("The download of http://127.0.0.1:")
                                        << QStringLiteral("refused");
    QTest::newRow("folder does not exist") << QStringLiteral("nofolder") << QStringLiteral("Downoad Error\n")
                                           << QStringLiteral("no/folder/l_gmrs.zip");
}

void TestDownloadWindow::failureShowsErrorThenCloses() {
    QFETCH(QString, kind);
    QFETCH(QString, boxStarts);
    QFETCH(QString, boxSays);
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    TestHttpServer server;
    Route dies;
    dies.body = body(4000);
    // Declaring 9000 bytes but sending 4000 makes the connection end before the body does.
    dies.declaredLength = 9000;
    server.route("/dies/l_gmrs.zip", dies);
    Route ok;
    ok.body = body(100);
    server.route("/ok/l_gmrs.zip", ok);

    QString target = dir.filePath(QStringLiteral("l_gmrs.zip"));
    QUrl url;
    if (kind == QLatin1String("404"))
        url = server.url("/l_gmrs.zip");
    else if (kind == QLatin1String("dies"))
        url = server.url("/dies/l_gmrs.zip");
    else if (kind == QLatin1String("refused"))
        url = TestHttpServer::refusedUrl();
    else {
        // The server answers this route correctly, so the only failure is the target inside
        // folders that don't exist.
        url = server.url("/ok/l_gmrs.zip");
        target = dir.filePath(QStringLiteral("no/folder/l_gmrs.zip"));
    }

    TfrmFileDownload w(nullptr, url.toString(), target);
    w.open();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.isFinished());
    QVERIFY(!w.succeeded());
    QVERIFY(!w.errorText().isEmpty());
    // The error box is shown exactly once; it is an error box with only an OK button.
    QCOMPARE(answers.messages.size(), 1);
    const RecordedMessage& box = answers.messages.first();
    QVERIFY2(box.text.startsWith(boxStarts), qPrintable(box.text));
    QVERIFY2(box.text.contains(boxSays, Qt::CaseInsensitive), qPrintable(box.text));
    QCOMPARE(box.kind, MsgKind::Error);
    QCOMPARE(box.buttons, MsgButtons(MsgButton::Ok));
    QVERIFY(!QFile::exists(target));
    // Hidden files are listed too, so no leftover partial or temporary file can pass unseen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDownloadWindow::destroyedMidTransfer() {
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    TestHttpServer server;
    Route route;
    route.body = body(20000);
    // 5000 of 20000 bytes arrive before the pause, so the window is deleted while the transfer is
    // running.
    route.holdAfter = 5000;
    server.route("/l_amat.zip", route);

    auto* w = new TfrmFileDownload(nullptr, server.url("/l_amat.zip").toString(), target);
    w->open();
    QTRY_COMPARE_WITH_TIMEOUT(text(*w, "lblTransfered"), QStringLiteral("5000"), kWait);
    // Deleting the window mid-transfer must end its request: after release the server counts one
    // finished answer, no box appears and the folder stays empty.
    delete w;
    server.release();
    QTRY_COMPARE_WITH_TIMEOUT(server.answersEnded(), 1, kWait);
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDownloadWindow::cancelStopsATrickle() {
    ScopedDialogAnswers answers;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("l_amat.zip"));
    TestHttpServer server;
    Route trickle;
    trickle.body = body(100000);
    // At one byte per 50 ms the 100000 bytes would take about 5000 s, far past kWait, so only
    // Cancel can end this transfer within the test.
    trickle.pieces = 100000;   // one byte at a time
    trickle.pauseMs = 50;
    server.route("/l_amat.zip", trickle);

    TfrmFileDownload w(nullptr, server.url("/l_amat.zip").toString(), target);
    w.open();
    QTRY_VERIFY_WITH_TIMEOUT(text(w, "lblTransfered").toInt() > 0, kWait);
    QVERIFY(!w.close());   // the close button still does not end it
    QTest::mouseClick(child<QPushButton>(w, "btnCancel"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kWait);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.cancelled());
    QVERIFY(!w.succeeded());
    QVERIFY(answers.messages.isEmpty());   // the user chose it; no error box
    // The server must see the answer end, so cancelling closes the connection as well as the
    // window.
    QTRY_COMPARE_WITH_TIMEOUT(server.answersEnded(), 1, kWait);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Creates the test object for a runner to execute; the caller owns it.
QObject* makeTestDownloadWindow() { return new TestDownloadWindow; }

#include "tst_window.moc"
