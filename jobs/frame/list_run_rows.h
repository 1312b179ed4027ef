#pragma once

#include <QList>
#include <QMutex>

#include <functional>

namespace yz {

class VideoList;

/// The rows of a list that a run makes, held by their identities so that they are followed
/// wherever they move: the rows the list holds when the run starts, or those a retry names,
/// and at the end the rows added to the list while the run goes on.
class ListRunRows {
public:
    explicit ListRunRows(const VideoList *list) : m_list(list) {}

    /// Before a run: keeps those of `only` the list still holds (every row when `only` is
    /// empty) and returns their places in the list; empty when there is nothing to make.
    QList<int> choose(const QList<quint64> &only);
    /// At the run's start: fixes its rows and returns them; rows added from now on join it.
    QList<quint64> begin();
    /// Rows `first` to `last` were added to the list. While the run takes rows, they join its
    /// end when `extend` agrees (it is called with the rows held, so that no item is handed out
    /// before its row is known). Returns whether they joined.
    bool add(int first, int last, const std::function<bool()> &extend);
    /// The identity of the run's item `index`; 0 for none.
    quint64 at(int index) const;

private:
    const VideoList *const m_list;
    mutable QMutex m_mutex; // the rows of a run grow while it goes on
    QList<quint64> m_ids;
    QList<quint64> m_only; // the rows a retry makes; empty: all
    bool m_taking = false; // rows added now join the run
};

} // namespace yz
