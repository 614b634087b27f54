// The Search menu and the district editor entry: each opens its window with the context.
#include "app/Main.h"
#include "ui/ErrorApplication.h"

#include "search/SearchActions.h"
#include "search/TCountySearch.h"
#include "search/TDateSearch.h"
#include "search/TDistrictEditor.h"
#include "search/TQuickFind.h"
#include "core/BackgroundJob.h"
#include "data/QuickFindIndex.h"
#include "data/UpdateLock.h"

#include <QAction>
#include <utility>
#include <QMenuBar>
#include <QRadioButton>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

namespace {

QAction* findAction(TForm1& form, const char* name) { return form.menuBar()->findChild<QAction*>(QLatin1String(name)); }

// Options > District Editor, the county search and the date search: a new window each time,
// freed when it closes.
void wireDistrictMenus(TForm1& form) {
    QObject::connect(findAction(form, "DistrictEditor1"), &QAction::triggered, &form, reporting([&form] {
        TDistrictEditor editor(form.context(), &form);
        editor.exec();
    }));
    QObject::connect(findAction(form, "mnuCountySearch_USA"), &QAction::triggered, &form, reporting([&form] {
        TCountySearch search(form.context(), &form);
        search.exec();
    }));
    QObject::connect(findAction(form, "mniDateSearch"), &QAction::triggered, &form, reporting([&form] {
        TDateSearch search(form.context(), &form);
        search.exec();
    }));
}

} // namespace

void TForm1::wireSearchMenus() {
    auto us = [this](const char* name, UsSearchField field) {
        connect(menuAction(name), &QAction::triggered, this, reporting([this, field] { runUsSearch(field, this, context()); }));
    };
    us("mnuZipcodeSearch_US", UsSearchField::ZipCode);
    us("mnuLastNameSearch_USA", UsSearchField::LastName);
    us("mniCitySearch_USA", UsSearchField::City);

    auto cdn = [this](const char* name, CdnSearchField field) {
        connect(menuAction(name), &QAction::triggered, this, reporting([this, field] { runCdnSearch(field, this, context()); }));
    };
    cdn("CDNLastName", CdnSearchField::LastName);
    cdn("CDNCity", CdnSearchField::City);
    cdn("CDNPostal", CdnSearchField::PostalCode);

    wireDistrictMenus(*this);

    QAction* quickFind = menuAction("mnuQuickFind");
    // Ctrl+K wherever the program has the focus (in Quick Find it goes back to the box);
    // Ctrl+F in the main window, as people expect of a find.
    quickFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    quickFind->setShortcutContext(Qt::ApplicationShortcut);
    connect(quickFind, &QAction::triggered, this, reporting(this, &TForm1::openQuickFind));
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setObjectName(QStringLiteral("shortcutQuickFind"));
    connect(find, &QShortcut::activated, this, reporting(this, &TForm1::openQuickFind));
}

TQuickFind* TForm1::quickFindWindow() const { return m_quickFind; }

void TForm1::openQuickFind() {
    if (!m_quickFind) {
        m_quickFind = new TQuickFind(DM.condb.fileName(), this);
        connect(m_quickFind, &TQuickFind::lookUpCall, this, reporting([this](const QString& call, const QString& service) {
                    (service == QLatin1String("GMRS") ? rbGMRS : rbAmateur)->setChecked(true);
                    edtSearch->setText(call);
                    activateWindow();
                    raise();
                    btnSearchClick();
                }));
        startQuickFindBuild();
        if (quickFindBuildRunning())
            m_quickFind->setPreparing(-1);
    }
    m_quickFind->show();
    m_quickFind->raise();
    m_quickFind->activateWindow();
    if (auto* box = m_quickFind->findChild<QLineEdit*>(QStringLiteral("edtFind"))) {
        box->setFocus();
        box->selectAll();
    }
}

bool TForm1::quickFindBuildRunning() const { return m_quickFindBuild && m_quickFindBuild->isRunning(); }

void TForm1::stopQuickFindBuild() {
    if (!m_quickFindBuild)
        return;
    if (m_quickFindProgress)
        m_quickFindProgress->stop();
    // Its end waits for the worker, which stops at its next check and rolls its work back.
    delete std::exchange(m_quickFindBuild, nullptr);
}

void TForm1::startQuickFindBuild() {
    if (quickFindBuildRunning() || dataWorkRunning() || backgroundUpdateRunning() || !DM.condb.isOpen())
        return;
    // Nothing to index before the licence tables exist (a first start that has not made them yet).
    if (quickfind::isReady(DM.condb) || !quickfind::sourceTablesExist(DM.condb))
        return;
    if (!m_quickFindProgress) {
        m_quickFindProgress = new QTimer(this);
        m_quickFindProgress->setInterval(500);
        connect(m_quickFindProgress, &QTimer::timeout, this, [this] {
            if (!m_quickFindBuild || !m_quickFind)
                return;
            const JobControl& c = m_quickFindBuild->control();
            m_quickFind->setPreparing(c.total() > 0 ? int(std::min<qint64>(99, 100 * c.done() / c.total())) : -1);
        });
    }
    if (!m_quickFindBuild) {
        m_quickFindBuild = new BackgroundJob(this);
        connect(m_quickFindBuild, &BackgroundJob::finished, this, [this](const JobOutcome& outcome) {
            m_quickFindProgress->stop();
            if (outcome.end == JobOutcome::End::Failed)
                setTransientStatus(QStringLiteral("Quick Find could not be prepared: %1").arg(outcome.error));
            // Done, or refused because an update held the folder: either way the window asks again
            // (a refused build is tried again with the next data status).
            if (m_quickFind)
                m_quickFind->setReady();
        });
    }
    const QString file = DM.condb.fileName();
    const QString folder = App.AppDataPath;
    m_quickFindBuild->start(QStringLiteral("quick find index"), [file, folder](JobControl& control) {
        // An update changing the tables meanwhile would be waited for, or wait for this: the
        // build waits its turn instead, and is tried again later.
        UpdateLock lock;
        if (!lock.tryLock(folder))
            return;
        Database db;
        db.openSingleThread(file);
        quickfind::buildMissing(db, control);
    });
    m_quickFindProgress->start();
}
