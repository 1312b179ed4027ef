/*
 * Paints a list's path cell as a 16:9 thumbnail box at the left, with the path and an optional
 * smaller, fainter facts line beside it. The thumbnail is loaded, scaled and kept in the global
 * QPixmapCache, keyed by file and box size. Files that fail to load are recorded in the delegate's
 * mutable set, so later repaints skip them. A row with no thumbnail file, or an unreadable one,
 * gets a faint framed rectangle instead. sizeHint keeps every row at least kRowHeight tall.
 */
#include "app/video_row_delegate.h"

#include "lists/video_list.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>

namespace yz {

namespace {

// The thumbnail as drawn, loaded once per file (the file's name changes with the video). A
// file that cannot be read is remembered in `unreadable` and not read again on every repaint.
QPixmap thumbnail(const QString &file, QSize box, qreal ratio, QSet<QString> &unreadable) {
    // The box size is part of the key, so a different row height caches its own scaled copy; the
    // device pixel ratio is not part of the key.
    const QString key = QStringLiteral("yz-thumb:%1:%2x%3").arg(file).arg(box.width()).arg(box.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The unreadable set is consulted only after a cache miss, so a file that loaded once keeps
    // its cached picture.
    if (unreadable.contains(file))
        return {};
    if (!pixmap.load(file)) {
        unreadable.insert(file);
        return {};
    }
    // Scaling to box times ratio gives physical pixels, and setDevicePixelRatio makes it draw at
    // the box's logical size. For example, a 64x36 box at ratio 2 yields at most 128x72 pixels,
    // shown as 64x36.
    pixmap = pixmap.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

VideoRowDelegate::VideoRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize VideoRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Keeps the row at least kRowHeight (40) tall even when the style's own hint for the text is
    // smaller.
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
}

void VideoRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString path = opt.text;
    // The text is cleared so that the style call below draws only the background and the
    // selection; the path is drawn by hand further down.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and selection

    const QRect area = opt.rect.adjusted(3, 2, -3, -2);
    // Inset 3 px at each side and 2 px at top and bottom; the box is 16:9 of what remains. A 40 px
    // row gives area height 36 and box 64x36.
    const QSize box(area.height() * 16 / 9, area.height());
    const QRect pictureRect(area.topLeft(), box);
    painter->save();
    const QString file = index.data(VideoList::ThumbnailRole).toString();
    const QPixmap picture = file.isEmpty()
                                ? QPixmap()
                                : thumbnail(file, box, painter->device()->devicePixelRatioF(), m_unreadable);
    if (!picture.isNull()) {
        // Centres a picture narrower or shorter than the box. A 4:3 picture fits 64x36 as 48x36
        // and is drawn 8 px in from the box's left edge.
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(pictureRect.x() + (box.width() - shown.width()) / 2,
                            pictureRect.y() + (box.height() - shown.height()) / 2, picture);
    } else {
        // Translucent black pen and brush give a faint frame whatever the background colour.
        painter->setPen(QColor(0, 0, 0, 40));
        painter->setBrush(QColor(0, 0, 0, 18));
        painter->drawRect(pictureRect.adjusted(0, 0, -1, -1));
    }

    const bool selected = opt.state & QStyle::State_Selected;
    // Picks colours from the group matching the view's focus state, so the view's inactive palette
    // decides how an unfocused selection looks.
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QRect textRect = area.adjusted(box.width() + 6, 0, 0, 0);
    const QString facts = index.data(VideoList::FactsRole).toString();
    QFont small = opt.font;
    // The small font is 85 % of the point size, with a floor of 6 pt; when the font is
    // pixel-sized, pointSizeF is -1 and the floor applies.
    small.setPointSizeF(std::max(opt.font.pointSizeF() * 0.85, 6.0));
    const QFontMetrics metrics(opt.font);
    const QFontMetrics smallMetrics(small);
    painter->setPen(text);
    painter->setFont(opt.font);
    if (facts.isEmpty()) {
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(path, opt.textElideMode, textRect.width()));
    } else {
        const int lines = metrics.height() + smallMetrics.height();
        // Centres the two lines as a block; when they are taller than the rect, the offset is
        // clamped to 0 and they start at the top.
        textRect.setTop(textRect.top() + std::max((textRect.height() - lines) / 2, 0));
        painter->drawText(QRect(textRect.left(), textRect.top(), textRect.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(path, opt.textElideMode, textRect.width()));
        QColor grey = text;
        // The facts line is fainter than the path, less so on a selected row where it sits on the
        // highlight.
        grey.setAlphaF(selected ? 0.85f : 0.6f);
        painter->setPen(grey);
        painter->setFont(small);
        painter->drawText(QRect(textRect.left(), textRect.top() + metrics.height(), textRect.width(),
                                smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(facts, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

} // namespace yz
