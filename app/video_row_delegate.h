#pragma once

#include <QSet>
#include <QStyledItemDelegate>

namespace yz {

/// Draws a list's path cell as the video's thumbnail, the path and, under it in small grey
/// type, the facts line (shown size, frame rate, codecs, size on disk). Rows whose facts are
/// not read yet show a plain frame where the picture will be.
class VideoRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoRowDelegate)

public:
    /// The height of a row with its two lines and the picture.
    static constexpr int kRowHeight = 40;

    explicit VideoRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    mutable QSet<QString> m_unreadable; // thumbnail files that could not be loaded
};

} // namespace yz
