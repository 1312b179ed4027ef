/*
 * Keeps a run's items as list identities behind one mutex, so rows can move or be added while
 * workers read them. choose() runs first: it keeps the retry ids the list still holds and clears
 * m_taking. begin() then fixes m_ids (the retry ids, or every current row's id) and sets m_taking.
 * From then on add() appends newly added rows, and at() reads by index.
 */
#include "jobs/frame/list_run_rows.h"

#include "lists/video_list.h"

namespace yz {

QList<int> ListRunRows::choose(const QList<quint64> &only) {
    QList<quint64> ids;
    QList<int> rows;
    for (const quint64 id : only) {
        if (const int row = m_list->indexOfId(id); row >= 0) {
            ids.append(id);
            rows.append(row);
        }
    }
    // Only an empty `only` means every row; a non-empty `only` whose ids are all gone yields no
    // rows.
    if (only.isEmpty()) {
        for (int row = 0; row < m_list->itemCount(); ++row)
            rows.append(row);
    }
    QMutexLocker locker(&m_mutex);
    m_only = ids;
    // Rows added between choose() and begin() are not appended here, since begin() reads them from
    // the list itself.
    m_taking = false;
    return rows;
}

QList<quint64> ListRunRows::begin() {
    QMutexLocker locker(&m_mutex);
    m_ids = m_only;
    if (m_ids.isEmpty()) {
        const int count = m_list->itemCount();
        m_ids.reserve(count);
        for (int row = 0; row < count; ++row)
            m_ids.append(m_list->itemId(row));
    }
    m_taking = true;
    return m_ids;
}

bool ListRunRows::add(int first, int last, const std::function<bool()> &extend) {
    QMutexLocker locker(&m_mutex);
    // Before the run has taken its rows, the new ones are among them already.
    if (!m_taking)
        return false;
    const qsizetype before = m_ids.size();
    for (int row = first; row <= last; ++row)
        m_ids.append(m_list->itemId(row));
    if (extend())
        return true;
    // Cut back to the earlier size, so rows that `extend` refused are never handed out through
    // at().
    m_ids.resize(before);
    return false;
}

quint64 ListRunRows::at(int index) const {
    QMutexLocker locker(&m_mutex);
    // value() gives 0 for an index outside m_ids, which is the "none" of the header.
    return m_ids.value(index);
}

} // namespace yz
