/*
 * A modal dialog for the batch conversion. The user picks an input file, from which the output
 * name is proposed, then an output file and a delimiter. OK hands a BatchJob to a BatchRunner,
 * which converts on a worker thread. During a run, OK, the file buttons and the delimiter group
 * are disabled, and a 50 ms timer copies the runner's job control into the progress bar. The
 * runner's finished signal stops the timer and then runFinished reports the outcome. Cancel,
 * Escape or closing the window during a run only asks for a cancel; the dialog closes once the
 * cancelled run reports back.
 */
#include "batch/TProcessBatch.h"

#include "ui/ErrorApplication.h"
#include "ui/MessageDialog.h"
#include "ui/WindowLook.h"

#include <QCloseEvent>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kTextFilter = QStringLiteral("Text files (*.txt);;All files (*)");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");
// Each radio button carries its delimiter character under this dynamic property, and rbTabClick
// reads it back from whichever button is checked.
const char* const kDelimiterProperty = "delimiter";

} // namespace

TProcessBatch::TProcessBatch(QWidget* owner, const TAppContext& context) : QDialog(owner), m_ctx(context) {
    setObjectName(QStringLiteral("ProcessBatch"));
    setWindowTitle(QStringLiteral("Batch File Processing"));
    setModal(true);

    lbl1 = boldLabel(this, "lbl1", QStringLiteral("Input File"));
    edtInFIle = new QLineEdit(this);
    edtInFIle->setObjectName(QStringLiteral("edtInFIle"));
    // Only a chosen name counts: the box shows it and takes no typing.
    edtInFIle->setReadOnly(true);
    lbl1->setBuddy(edtInFIle);
    btnInFIle = clickButton(this, "btnInFIle", QStringLiteral("..."));
    btnInFIle->setAccessibleName(QStringLiteral("Choose Input File"));

    lbl2 = boldLabel(this, "lbl2", QStringLiteral("Output  File"));
    edtOutFile = new QLineEdit(this);
    edtOutFile->setObjectName(QStringLiteral("edtOutFile"));
    edtOutFile->setReadOnly(true);
    lbl2->setBuddy(edtOutFile);
    btnOutFile = clickButton(this, "btnOutFile", QStringLiteral("..."));
    btnOutFile->setAccessibleName(QStringLiteral("Choose Output File"));

    grp1 = new QGroupBox(QStringLiteral("Delimiter Type"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    QFont bold = grp1->font();
    bold.setBold(true);
    grp1->setFont(bold);
    auto* delimiters = new QGridLayout(grp1);
    struct Choice {
        const char* name;
        const char* caption;
        char16_t character;
    };
    // Eight choices laid out four to a row; CR/LF carries a line feed, which batchCallSigns takes
    // as one call per whole line.
    const Choice choices[] = {
        {"rbTab", "Tab", u'\t'},      {"rbSpace", "Space", u' '}, {"rbCRLF", "CR/LF", u'\n'}, {"rbAmperand", "@", u'@'},
        {"rbSemiColon", ";", u';'},   {"rbColon", ":", u':'},     {"rbPipe", "|", u'|'},      {"rbComma", ",", u','},
    };
    int index = 0;
    for (const Choice& c : choices) {
        auto* rb = new QRadioButton(QString::fromUtf8(c.caption), grp1);
        rb->setObjectName(QLatin1String(c.name));
        rb->setProperty(kDelimiterProperty, QVariant::fromValue(QChar(c.character)));
        QFont normal = rb->font();
        normal.setBold(false);
        rb->setFont(normal);
        delimiters->addWidget(rb, index / 4, index % 4);
        m_delimiterButtons << rb;
        // toggled fires for the button turned off as well as the one turned on; only the latter
        // refreshes Delimiter.
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbTabClick();
        });
        ++index;
    }
    // Because the connections already exist, checking CR/LF here fires toggled, so Delimiter
    // starts as a line feed.
    findChild<QRadioButton*>(QStringLiteral("rbCRLF"))->setChecked(true);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    // A range of 0 to 1 at value 0 shows an empty bar; a range of 0 to 0 would make QProgressBar
    // show a busy indicator instead.
    pb1->setRange(0, 1);
    pb1->setValue(0);
    pb1->setTextVisible(false);

    btnOK = clickButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = clickButton(this, "btnCancel", QStringLiteral("Cancel"));

    auto* files = new QGridLayout;
    files->addWidget(lbl1, 0, 0, 1, 2);
    files->addWidget(edtInFIle, 1, 0);
    files->addWidget(btnInFIle, 1, 1);
    files->addWidget(lbl2, 2, 0, 1, 2);
    files->addWidget(edtOutFile, 3, 0);
    files->addWidget(btnOutFile, 3, 1);
    for (QPushButton* b : {btnInFIle, btnOutFile})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(files);
    column->addWidget(grp1);
    column->addWidget(pb1);
    column->addLayout(buttons);
    // The size is fixed at 335 by 231 or the layout's size hint where that is larger.
    setFixedSize(QSize(335, 231).expandedTo(sizeHint()));

    connect(btnInFIle, &QPushButton::clicked, this, &TProcessBatch::btnInFIleClick);
    connect(btnOutFile, &QPushButton::clicked, this, &TProcessBatch::btnOutFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TProcessBatch::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TProcessBatch::btnCancelClick);
    // The bar follows the run's job control, read a few times a second.
    m_progressTick = new QTimer(this);
    connect(m_progressTick, &QTimer::timeout, this, [this] {
        const qint64 total = m_runner.control().total();
        // Until the input is read the total is 0; clamping to at least 1 avoids the busy
        // indicator, and done is clamped to the maximum.
        pb1->setRange(0, int(std::max<qint64>(1, total)));
        pb1->setValue(int(std::min<qint64>(m_runner.control().done(), std::max<qint64>(1, total))));
    });
    connect(&m_runner, &BatchRunner::finished, this, [this] {
        m_progressTick->stop();
        // Connected before runFinished, so it runs first; Qt calls slots in connection order. The
        // bar is set to the final count when a total is known.
        if (const qint64 total = m_runner.control().total(); total > 0) {
            pb1->setRange(0, int(total));
            pb1->setValue(int(std::min<qint64>(m_runner.control().done(), total)));
        }
    });
    connect(&m_runner, &BatchRunner::finished, this, &TProcessBatch::runFinished);
}

void TProcessBatch::btnInFIleClick() {
    const QString chosen = PromptOpenFileName(this, QStringLiteral("Input File"), m_ctx.App.DocumentsPath, kTextFilter);
    // An empty name means the file dialog was dismissed; both names stay as they were.
    if (chosen.isEmpty())
        return;
    InFileName = chosen;
    edtInFIle->setText(InFileName);
    // Choosing an input replaces any output already chosen with the proposal, which never names
    // the input.
    OutFileName = proposedOutputName(InFileName);
    edtOutFile->setText(OutFileName);
}

void TProcessBatch::btnOutFileClick() {
    const QString start = OutFileName.isEmpty() ? m_ctx.App.DocumentsPath : OutFileName;
    const QString chosen = PromptSaveFileName(this, QStringLiteral("Output File"), start, kCsvFilter, false);
    if (chosen.isEmpty())
        return;
    // Checked here and again on OK, since the input can change after the output was chosen.
    if (!InFileName.isEmpty() && sameFile(chosen, InFileName)) {
        CenteredMessageDialog(this,
                              QStringLiteral("The output file cannot be the input file:\n%1\nChoose another output file.").arg(chosen),
                              MsgKind::Warning, MsgButton::Ok);
        return;
    }
    OutFileName = chosen;
    edtOutFile->setText(OutFileName);
}

void TProcessBatch::rbTabClick() {
    for (QRadioButton* rb : std::as_const(m_delimiterButtons)) {
        if (rb->isChecked())
            Delimiter = rb->property(kDelimiterProperty).value<QChar>();
    }
}

void TProcessBatch::btnOKClick() {
    // A second OK during a run is ignored, so only one worker runs at a time.
    if (m_runner.isRunning())
        return;
    if (InFileName.isEmpty()) {
        ShowErrorReport(QStringLiteral("No input file has been chosen: choose the file of call signs with the button \"...\"."));
        return;
    }
    // OutFileName is set whenever an input is chosen, so it is not empty once InFileName is.
    if (sameFile(OutFileName, InFileName)) {
        ShowErrorReport(QStringLiteral("The output file cannot be the input file:\n%1\nChoose another output file.").arg(OutFileName));
        return;
    }
    BatchJob job;
    job.inputFile = InFileName;
    job.outputFile = OutFileName;
    job.delimiter = Delimiter;
    // The data module's connection file names are used; an empty one falls back to the configured
    // path.
    job.licenceDatabase = m_ctx.DM.condb.fileName().isEmpty() ? m_ctx.App.FCCDatabaseFile : m_ctx.DM.condb.fileName();
    job.zipDatabase = m_ctx.DM.Zipdb.fileName().isEmpty() ? m_ctx.App.PostalDatabaseFile : m_ctx.DM.Zipdb.fileName();
    // Reset so a second run does not start from the last run's full bar.
    pb1->setRange(0, 1);
    pb1->setValue(0);
    setRunning(true);
    m_runner.start(job);
    m_progressTick->start(50);
}

void TProcessBatch::btnCancelClick() { reject(); }

// During a run the dialog stays open: the flag makes runFinished close it once the worker has
// stopped.
void TProcessBatch::reject() {
    if (m_runner.isRunning()) {
        m_closeWhenStopped = true;
        m_runner.cancel();
        return;
    }
    QDialog::reject();
}

// The close is refused while running and turned into a cancel request, as for the Cancel button.
void TProcessBatch::closeEvent(QCloseEvent* event) {
    if (m_runner.isRunning()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void TProcessBatch::setRunning(bool running) {
    for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnInFIle), static_cast<QWidget*>(btnOutFile),
                       static_cast<QWidget*>(grp1)})
        w->setEnabled(!running);
}

void TProcessBatch::runFinished(const BatchResult& result) {
    setRunning(false);
    if (result.cancelled) {
        pb1->setValue(0);
        if (m_closeWhenStopped)
            QDialog::reject();
        return;
    }
    // On failure the dialog stays open with its choices, so the user can adjust them and press OK
    // again.
    if (!result.ok) {
        pb1->setValue(0);
        ShowErrorReport(result.error);
        return;
    }
    // On success the bar is filled, the output name is shown, and the dialog closes as accepted.
    pb1->setValue(pb1->maximum());
    CenteredMessageDialog(this, QStringLiteral("Batch File Conversion Complete\nFilename: ") + OutFileName, MsgKind::Information,
                          MsgButton::Ok);
    accept();
}
