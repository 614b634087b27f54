/*
 * Presents a ResultTable through Qt's table model interface and schedules the release of memory
 * that results leave behind. Each time a table is replaced or a model is destroyed, a single
 * single-shot timer on the main thread is restarted. When that timer fires after the configured
 * delay (30 seconds by default), ResultTable::releaseSpareMemory runs. Sorting asks the table for
 * a new row order, and applyOrder moves persistent indexes so that selections stay on the same
 * records.
 */
#include "ui/ResultModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
int& spareDelay() {
    static int ms = 30000;
    return ms;
}
} // namespace

int spareResultMemoryDelayMs() { return spareDelay(); }
// Negative values are clamped to 0; a new delay takes effect the next time the timer starts.
void setSpareResultMemoryDelayMs(int ms) { spareDelay() = std::max(0, ms); }

void releaseSpareResultMemorySoon() {
    // The timer lives on the program's main thread; a model elsewhere leaves the memory to the
    // next result that comes or goes there.
    QCoreApplication* app = QCoreApplication::instance();
    // Nothing is scheduled when there is no spare memory, no application object, or when the call
    // comes from a thread other than the application's.
    if (ResultTable::spareMemory() == 0 || !app || QThread::currentThread() != app->thread())
        return;
    // One timer for the program, started again by every result that comes or goes, so a search
    // run again soon after still finds the memory of the last one.
    static QPointer<QTimer> timer;
    // The timer is a child of the application; the QPointer becomes null if it is destroyed, and a
    // new one is then created here.
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { ResultTable::releaseSpareMemory(); });
    }
    // start() on a running timer restarts it, so the release comes one full delay after the last
    // change.
    timer->start(spareDelay());
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() {
    // The rows are dropped here, before the check in releaseSpareResultMemorySoon; the member's
    // own destructor would run only after this body, too late for that check.
    m_table = ResultTable();
    releaseSpareResultMemorySoon();
}

void ResultModel::setRows(const Query& query) { setRows(query.fieldNames(), query.rows()); }

void ResultModel::setRows(const QStringList& fields, const QVector<QVariantList>& rows) {
    ResultTable table(fields);
    for (const QVariantList& row : rows)
        table.appendRow(row);
    setTable(std::move(table));
}

void ResultModel::setTable(ResultTable table) {
    // The reset brackets the swap so that views discard every index into the old rows.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
    releaseSpareResultMemorySoon();
}

// Flat table: a valid parent has no children.
int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_table.rowCount()); }
int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.columnCount(); }

QString ResultModel::displayText(int row, int column) const {
    if (row < 0 || row >= m_table.rowCount() || column < 0 || column >= m_table.columnCount())
        return {};
    return m_table.text(row, column);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    // Tooltips carry the same text as the cell, so a truncated value can be read in full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return displayText(index.row(), index.column());
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_table.columnCount() ? QVariant(m_table.fieldNames().at(section)) : QVariant();
    // Vertical titles number the visible positions from 1, so after a sort they still read 1..n
    // from the top.
    return section + 1;
}

void ResultModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_table.columnCount())
        return;
    applyOrder(m_table.sortedOrder(column, order == Qt::AscendingOrder));
}

// Persistent indexes hold view rows. Each one is first turned into its storage position through
// the old order, then mapped back through the inverse of the new order. Example: with old order
// [2,0,1], row 0 is stored at 2; with new order [0,1,2], rowOf[2] is 2, so that index moves to row
// 2.
void ResultModel::applyOrder(std::vector<quint32> rows) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> storedAt;   // storage position of each persistent index's row
    storedAt.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        storedAt.push_back(m_table.order()[size_t(i.row())]);

    m_table.setOrder(std::move(rows));

    if (!before.isEmpty()) {
        // Sized to storedLimit so that every storage position in the order can be used as an
        // index.
        std::vector<quint32> rowOf(m_table.storedLimit());
        const std::vector<quint32>& order = m_table.order();
        for (size_t r = 0; r < order.size(); ++r)
            rowOf[order[r]] = quint32(r);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after << index(int(rowOf[storedAt[size_t(k)]]), before.at(k).column());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
