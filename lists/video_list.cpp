/*
 * A table model of one list's rows, each with its column texts, an id, a note, a facts line and a
 * thumbnail file, read by views and by worker threads. Reads lock m_dataMutex and work from any
 * thread; every change goes through onOwner, which runs it on the model's thread between the
 * model's begin and end signals and makes a caller on another thread wait for it. shutDown makes
 * waiting and later cross-thread calls give up with a fallback value. Ids let a worker find its
 * row again after rows moved or were removed, and the set of path keys used against duplicates is
 * rebuilt once after a removal or a changed path.
 */
#include "lists/video_list.h"

#include "tool/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>

namespace yz {

// The column count comes from the list's titles (3 or 4); the selection model is a child of the
// model and goes with it.
VideoList::VideoList(ListKind kind, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_selection(new QItemSelectionModel(this, this)),
      m_columns(static_cast<int>(listKindFacts(kind).columnTitles.size())) {}

VideoList::~VideoList() {
    // Wakes any caller still waiting on a cross-thread call, so it returns its fallback instead of
    // waiting on a model that is going away.
    shutDown();
}

int VideoList::durationColumn() const {
    return listKindFacts(m_kind).durationColumn;
}

int VideoList::statusColumn() const {
    return listKindFacts(m_kind).statusColumn;
}

QStringList VideoList::columnTitles() const {
    return listKindFacts(m_kind).columnTitles;
}

QList<int> VideoList::columnWidths() const {
    return listKindFacts(m_kind).columnWidths;
}

Qt::Alignment VideoList::columnAlignment(int column) const {
    // The serial and path columns are left-aligned, every later column is centred.
    return column >= 2 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
}

int VideoList::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // Locked because worker threads read the row count as well as the views.
    QMutexLocker locker(&m_dataMutex);
    return static_cast<int>(m_rows.size());
}

int VideoList::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant VideoList::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The rows keep the jobs' Chinese statuses; the view shows them in the interface's language.
        QString text = itemText(index.row(), index.column());
        if (index.column() == statusColumn())
            text = displayStatus(text);
        if (role == Qt::DisplayRole)
            return text;
        // The tooltip is the cell text, then on the path column the facts line, then the note,
        // each on its own line, with empty parts left out.
        QString note = displayReason(itemNote(index.row()));
        if (index.column() == PathColumn) {
            const QString facts = itemFacts(index.row());
            if (!facts.isEmpty())
                note = note.isEmpty() ? facts : facts + u'\n' + note;
        }
        return note.isEmpty() ? text : text + u'\n' + note;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(index.column()));
    // The facts and thumbnail roles answer only on the path column; other columns give an empty
    // value.
    if (role == FactsRole && index.column() == PathColumn)
        return itemFacts(index.row());
    if (role == ThumbnailRole && index.column() == PathColumn)
        return itemThumbnail(index.row());
    return {};
}

QVariant VideoList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // The titles are kept as source texts and translated here in the same context the table marks
    // them with; a section past the last title gives an empty title.
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("yz::ListKind",
                                           columnTitles().value(section).toUtf8().constData());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section));
    return {};
}

Qt::ItemFlags VideoList::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No edit flag: cells change only through the model's own calls.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------
// Cross-thread calls: the work runs on the list's thread while the caller waits. The
// caller gives up (and the work is dropped) once the list is shut down.

void VideoList::onOwner(std::function<void()> work) {
    // The void form wraps the work to return true and drops the result; after shutDown the work
    // may not run at all.
    onOwner<bool>(
        [work = std::move(work)] {
            work();
            return true;
        },
        false);
}

template <typename R> R VideoList::onOwner(std::function<R()> work, R fallback) {
    // On the model's thread the work runs at once, so calls nested inside other work (moveItem
    // calling selectItem) never wait on themselves.
    if (QThread::currentThread() == thread())
        return work();
    struct Call {
        std::optional<R> result;
        bool done = false;
    };
    // Shared, so a posted call that runs after its caller gave up still has somewhere to write.
    auto call = std::make_shared<Call>();
    {
        QMutexLocker locker(&m_callMutex);
        // Checked before posting, so nothing is queued once the list is closing.
        if (m_closing)
            return fallback;
    }
    QMetaObject::invokeMethod(
        this,
        [this, call, work = std::move(work)] {
            {
                QMutexLocker locker(&m_callMutex);
                // Work queued before shutDown is dropped when it comes up; its caller has already
                // been woken.
                if (m_closing)
                    return;
            }
            // The work runs without m_callMutex held, so it may lock m_dataMutex and make nested
            // calls freely.
            R value = work();
            QMutexLocker locker(&m_callMutex);
            call->result = std::move(value);
            call->done = true;
            m_callDone.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker locker(&m_callMutex);
    // Woken either by this call's result or by shutDown; a wake-up for another call just loops.
    while (!call->done && !m_closing)
        m_callDone.wait(&m_callMutex);
    // A caller woken by shutDown before the work ran gets the fallback.
    return call->done ? std::move(*call->result) : fallback;
}

void VideoList::shutDown() {
    QMutexLocker locker(&m_callMutex);
    // Work already running on the model's thread is not stopped; only the waiting ends.
    m_closing = true;
    m_callDone.wakeAll();
}

// ---------------------------------------------------------------------------------------
// Operations

int VideoList::itemCount() const {
    QMutexLocker locker(&m_dataMutex);
    return static_cast<int>(m_rows.size());
}

QString VideoList::itemText(int row, int column) const {
    QMutexLocker locker(&m_dataMutex);
    if (row < 0 || row >= m_rows.size())
        return {};
    // value() gives an empty text for a column out of range.
    return m_rows.at(row).texts.value(column);
}

void VideoList::setItemText(int row, int column, const QString &text) {
    onOwner([=, this] {
        {
            QMutexLocker locker(&m_dataMutex);
            if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
                return;
            // An unchanged text emits no dataChanged.
            if (m_rows[row].texts[column] == text)
                return;
            m_rows[row].texts[column] = text;
            // A new path makes the kept keys stale; the next duplicate check rebuilds them.
            if (column == PathColumn)
                m_pathKeysValid = false;
        }
        const QModelIndex cell = index(row, column);
        Q_EMIT dataChanged(cell, cell);
    });
}

void VideoList::ensureVisible(int row) {
    // Emitted on the calling thread without onOwner; a row of -1, as a failed lookup gives, is
    // ignored.
    if (row >= 0)
        Q_EMIT visibleRequested(row);
}

void VideoList::followRow(int row) {
    if (row >= 0)
        Q_EMIT followRequested(row);
}

void VideoList::setItemNote(int row, const QString &note) {
    onOwner([=, this] {
        {
            QMutexLocker locker(&m_dataMutex);
            if (row < 0 || row >= m_rows.size() || m_rows[row].note == note)
                return;
            m_rows[row].note = note;
        }
        // The note shows only in tooltips, so only that role is reported, across the row's
        // columns.
        Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1), {Qt::ToolTipRole});
    });
}

QString VideoList::itemNote(int row) const {
    QMutexLocker locker(&m_dataMutex);
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).note;
}

void VideoList::clearItemNotes() {
    onOwner([this] {
        int first = -1;
        int last = -1;
        {
            QMutexLocker locker(&m_dataMutex);
            for (int row = 0; row < m_rows.size(); ++row) {
                if (m_rows[row].note.isEmpty())
                    continue;
                m_rows[row].note.clear();
                if (first < 0)
                    first = row;
                last = row;
            }
        }
        // One dataChanged spans the first to the last cleared row instead of one signal per row;
        // unchanged rows between are included.
        if (first >= 0)
            Q_EMIT dataChanged(index(first, 0), index(last, m_columns - 1), {Qt::ToolTipRole});
    });
}

// The pointer to a member lets the facts line and the thumbnail share one setter. It returns false
// only when the id is gone or the list is shutting down; an unchanged value returns true with no
// signal.
bool VideoList::setRowExtraById(quint64 id, QString Row::*field, const QString &value, int role) {
    return onOwner<bool>(
        [=, this] {
            int row = -1;
            {
                QMutexLocker locker(&m_dataMutex);
                row = indexOfIdLocked(id);
                if (row < 0)
                    return false;
                if (m_rows[row].*field == value)
                    return true;
                m_rows[row].*field = value;
            }
            const QModelIndex cell = index(row, PathColumn);
            // The tooltip role goes with it because the path column's tooltip includes the facts
            // line.
            Q_EMIT dataChanged(cell, cell, {role, Qt::ToolTipRole});
            return true;
        },
        false);
}

bool VideoList::setItemFactsById(quint64 id, const QString &facts) {
    return setRowExtraById(id, &Row::facts, facts, FactsRole);
}

bool VideoList::setItemThumbnailById(quint64 id, const QString &file) {
    return setRowExtraById(id, &Row::thumbnail, file, ThumbnailRole);
}

QString VideoList::itemFacts(int row) const {
    QMutexLocker locker(&m_dataMutex);
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).facts : QString();
}

QString VideoList::itemThumbnail(int row) const {
    QMutexLocker locker(&m_dataMutex);
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).thumbnail : QString();
}

int VideoList::appendItem() {
    return insertItemAt(-1);
}

int VideoList::insertItemAt(int at) {
    return onOwner<int>(
        [=, this] {
            // itemCount takes m_dataMutex itself, so it is read before the lock below; the mutex
            // is not taken twice.
            const int count = itemCount();
            // A position below 0 or past the end appends: at -1 on a 3-row list gives row 3.
            const int row = (at < 0 || at > count) ? count : at;
            beginInsertRows(QModelIndex(), row, row);
            {
                QMutexLocker locker(&m_dataMutex);
                m_rows.insert(row, Row{QStringList(m_columns, QString()), m_nextId++, {}, {}, {}});
            }
            endInsertRows();
            return row;
        },
        -1);
}

void VideoList::removeItem(int row) {
    removeItems({row});
}

void VideoList::clearAll() {
    onOwner([this] {
        // A reset rather than a removal, since every row goes at once.
        beginResetModel();
        {
            QMutexLocker locker(&m_dataMutex);
            m_rows.clear();
            m_pathKeysValid = false;
        }
        endResetModel();
    });
}

int VideoList::firstSelected() const {
    const QList<int> rows = selectedIndices();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> VideoList::selectedIndices() const {
    // onOwner is not const; the selection model is read on the model's thread.
    auto self = const_cast<VideoList *>(this);
    return self->onOwner<QList<int>>(
        [this] {
            // Straight from the ranges: the views select whole rows, and asking the
            // selection model row by row is quadratic on long lists.
            QList<int> rows;
            const QItemSelection selection = m_selection->selection();
            for (const QItemSelectionRange &range : selection) {
                for (int row = range.top(); row <= range.bottom(); ++row)
                    rows.append(row);
            }
            // Ranges may overlap, so the rows are sorted and duplicates dropped; the result is
            // ascending and unique.
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            return rows;
        },
        {});
}

void VideoList::selectItem(int row) {
    onOwner([=, this] {
        // A row out of range is ignored.
        if (row < 0 || row >= itemCount())
            return;
        m_selection->select(index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
}

void VideoList::deselectItem(int row) {
    onOwner([=, this] {
        if (row < 0 || row >= itemCount())
            return;
        m_selection->select(index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    });
}

void VideoList::selectAllItems() {
    onOwner([this] {
        const int count = itemCount();
        if (count == 0)
            return;
        // One range over every row instead of a selection per row.
        m_selection->select(QItemSelection(index(0, 0), index(count - 1, m_columns - 1)),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
}

void VideoList::invertSelection() {
    onOwner([this] {
        // The gaps between the selected rows, as whole ranges.
        QItemSelection inverted;
        // Example: 5 rows with 1 and 3 selected give the gaps 0, 2 and 4; the last gap runs up to
        // the row count.
        int next = 0;
        const auto addGap = [&](int end) {
            if (end > next)
                inverted.select(index(next, 0), index(end - 1, m_columns - 1));
        };
        for (int row : selectedIndices()) {
            addGap(row);
            next = row + 1;
        }
        addGap(itemCount());
        m_selection->clearSelection();
        m_selection->select(inverted, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
}

VideoList::Row VideoList::makeRow(const QString &path, const QString &duration) {
    // Called with m_dataMutex held, so m_rows is read directly. The serial text is the row's
    // position plus 1 when it is made: a row appended to 3 rows shows "4". Each row takes the next
    // id.
    Row row{QStringList(m_columns, QString()), m_nextId++, {}, {}, {}};
    row.texts[SerialColumn] = QString::number(m_rows.size() + 1);
    row.texts[PathColumn] = path;
    if (durationColumn() >= 0)
        row.texts[durationColumn()] = duration;
    return row;
}

QString VideoList::pathKey(const QString &path) {
    // Separators become "/", and "." and ".." are resolved: "C:\Videos\.\A.mp4" becomes
    // "c:/videos/a.mp4" on Windows, where case is also ignored; elsewhere case counts. Links are
    // not followed.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
#ifdef Q_OS_WIN
    return clean.toLower();
#else
    return clean;
#endif
}

QList<quint64> VideoList::appendNewVideosTracked(const QStringList &paths, int *duplicates,
                                                 QStringList *added) {
    // The outputs are reset first, so they read 0 and empty when nothing is added or the list is
    // shutting down.
    if (duplicates)
        *duplicates = 0;
    if (added)
        added->clear();
    if (paths.isEmpty())
        return {};
    // Decided and appended in one call on the list's thread, so that two scans adding the same
    // file at once add it once.
    struct Result {
        QList<quint64> ids;
        QStringList paths;
        int duplicates = 0;
    };
    const Result result = onOwner<Result>(
        [=, this] {
            Result r;
            // The paths the list holds are kept as keys while rows are only added; a removal
            // or a changed path makes them be read again, once.
            {
                QMutexLocker locker(&m_dataMutex);
                // The keys are rebuilt from all rows once when a removal or a path change has made
                // them stale, then kept up by each append.
                if (!m_pathKeysValid) {
                    m_pathKeys.clear();
                    m_pathKeys.reserve(m_rows.size() + paths.size());
                    for (const Row &row : std::as_const(m_rows))
                        m_pathKeys.insert(pathKey(row.texts.at(PathColumn)));
                    m_pathKeysValid = true;
                }
            }
            QStringList fresh;
            QSet<QString> batch;
            for (const QString &path : paths) {
                const QString key = pathKey(path);
                // A path counts as a duplicate when the list holds it or when it came earlier in
                // the same call.
                if (m_pathKeys.contains(key) || batch.contains(key)) {
                    ++r.duplicates;
                    continue;
                }
                batch.insert(key);
                fresh.append(path);
            }
            if (fresh.isEmpty())
                return r;
            r.paths = fresh;
            // Already on the model's thread, so this call runs inline, and with the keys valid it
            // adds the new paths to them.
            r.ids = appendVideosTracked(fresh); // on this thread: at once, keeping the keys
            return r;
        },
        Result{});
    if (duplicates)
        *duplicates = result.duplicates;
    if (added)
        *added = result.paths;
    return result.ids;
}

int VideoList::appendVideo(const QString &path, const QString &duration) {
    const QList<quint64> ids = appendVideosTracked({path}, {duration});
    // -1 when nothing was appended, as when the list is shutting down.
    return ids.isEmpty() ? -1 : indexOfId(ids.first());
}

void VideoList::appendVideos(const QStringList &paths, const QStringList &durations) {
    appendVideosTracked(paths, durations);
}

QList<quint64> VideoList::appendVideosTracked(const QStringList &paths, const QStringList &durations) {
    if (paths.isEmpty())
        return {};
    return onOwner<QList<quint64>>(
        [=, this] {
            QList<quint64> ids;
            ids.reserve(paths.size());
            // Read before the lock, since itemCount takes m_dataMutex itself.
            const int first = itemCount();
            // All rows go in within one begin and end pair, so a view sees one insertion however
            // many paths there are.
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(paths.size()) - 1);
            {
                QMutexLocker locker(&m_dataMutex);
                m_rows.reserve(m_rows.size() + paths.size());
                for (qsizetype i = 0; i < paths.size(); ++i) {
                    // A durations list shorter than the paths leaves the rest of the durations
                    // empty.
                    m_rows.append(makeRow(paths.at(i), durations.value(i)));
                    ids.append(m_rows.last().id);
                    if (m_pathKeysValid)
                        m_pathKeys.insert(pathKey(paths.at(i)));
                }
            }
            endInsertRows();
            return ids;
        },
        {});
}

int VideoList::removeItems(QList<int> rows) {
    return onOwner<int>(
        [rows, this]() mutable {
            const int count = itemCount();
            // Rows are sorted, duplicates dropped and rows out of range left out; the count
            // returned is of the rows actually removed.
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [count](int row) { return row < 0 || row >= count; }),
                       rows.end());
            // Contiguous runs, highest first, so that every index still names the row it
            // named when the call was made.
            QList<std::pair<int, int>> runs;
            for (qsizetype i = rows.size() - 1; i >= 0; --i) {
                // Rows are walked from the highest down, so a run grows downward while each row is
                // one below its start. Example: 2, 3, 4, 7 give the runs 7–7 and 2–4; removing 7
                // first leaves 2 to 4 where they were.
                if (!runs.isEmpty() && runs.last().first == rows.at(i) + 1)
                    runs.last().first = rows.at(i);
                else
                    runs.append({rows.at(i), rows.at(i)});
            }
            // Beyond 64 runs one reset replaces the removals.
            if (runs.size() > 64) {
                removeScattered(rows);
                return static_cast<int>(rows.size());
            }
            for (const auto &[first, last] : runs) {
                beginRemoveRows(QModelIndex(), first, last);
                {
                    QMutexLocker locker(&m_dataMutex);
                    m_rows.remove(first, last - first + 1);
                    m_pathKeysValid = false;
                }
                endRemoveRows();
            }
            return static_cast<int>(rows.size());
        },
        0);
}

// Called on the model's thread from removeItems, with rows sorted, unique and in range.
void VideoList::removeScattered(const QList<int> &sortedRows) {
    // Many separate runs: one reset instead of a removal signal per run, which would
    // make the selection model and the views work quadratically. The selection of the
    // remaining rows is carried over.
    QList<int> kept = selectedIndices();
    QList<Row> remaining;
    remaining.reserve(m_rows.size() - sortedRows.size());
    QList<int> keptSelection;
    {
        QMutexLocker locker(&m_dataMutex);
        qsizetype next = 0;   // next row to remove
        qsizetype picked = 0; // next selected row to look at
        // Two cursors walk the removals and the selected rows alongside the rows. Example: rows
        // 0–4, remove 1 and 3, selected 0, 3 and 4: rows 0, 2 and 4 remain as 0, 1 and 2, and 0
        // and 2 are selected again.
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (next < sortedRows.size() && sortedRows.at(next) == row) {
                ++next;
            } else {
                while (picked < kept.size() && kept.at(picked) < row)
                    ++picked;
                if (picked < kept.size() && kept.at(picked) == row)
                    keptSelection.append(static_cast<int>(remaining.size()));
                remaining.append(m_rows.at(row));
            }
        }
    }
    beginResetModel();
    {
        QMutexLocker locker(&m_dataMutex);
        m_rows = std::move(remaining);
        m_pathKeysValid = false;
    }
    endResetModel();
    QItemSelection selection;
    for (int row : std::as_const(keptSelection))
        selection.select(index(row, 0), index(row, m_columns - 1));
    if (!selection.isEmpty())
        m_selection->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int VideoList::removeSelected() {
    // removeItems and selectedIndices run inline here, since this work is already on the model's
    // thread.
    return onOwner<int>([this] { return removeItems(selectedIndices()); }, 0);
}

void VideoList::moveItem(int from, int to) {
    onOwner([=, this]() mutable {
        if (from == to)
            return;
        const int count = itemCount();
        if (from < 0 || from >= count)
            return;
        // A target past the end or below 0 moves the row to the last place.
        if (to < 0 || to >= count)
            to = count - 1;
        // The row at the target is deselected before the move and the target selected after it, so
        // the moved row ends selected, also when it was already in place.
        deselectItem(to);
        if (from != to) {
            // beginMoveRows takes the destination as the row before which the row lands.
            const int destination = to > from ? to + 1 : to;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
            {
                QMutexLocker locker(&m_dataMutex);
                m_rows.move(from, to);
            }
            endMoveRows();
        }
        selectItem(to);
    });
}

// A linear search; the caller holds m_dataMutex. -1 when the row was removed.
int VideoList::indexOfIdLocked(quint64 id) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return static_cast<int>(i);
    }
    return -1;
}

quint64 VideoList::itemId(int row) const {
    QMutexLocker locker(&m_dataMutex);
    // 0 for a row out of range.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

int VideoList::indexOfId(quint64 id) const {
    QMutexLocker locker(&m_dataMutex);
    return indexOfIdLocked(id);
}

bool VideoList::setItemTextById(quint64 id, int column, const QString &text) {
    // The same as setItemText, but the row is found by its id, so a worker's write lands on its
    // row wherever it stands; false when the id is gone, the column out of range or the list is
    // shutting down.
    return onOwner<bool>(
        [=, this] {
            int row = -1;
            {
                QMutexLocker locker(&m_dataMutex);
                row = indexOfIdLocked(id);
                if (row < 0 || column < 0 || column >= m_columns)
                    return false;
                if (m_rows[row].texts[column] == text)
                    return true;
                m_rows[row].texts[column] = text;
                if (column == PathColumn)
                    m_pathKeysValid = false;
            }
            const QModelIndex cell = index(row, column);
            Q_EMIT dataChanged(cell, cell);
            return true;
        },
        false);
}

} // namespace yz
