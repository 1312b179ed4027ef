#include "app/colour_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace yz {

ColourButton::ColourButton(quint32 value, QWidget *parent) : QPushButton(parent) {
    setIconSize(QSize(36, 14));
    setAutoDefault(false);
    setToolTip(tr("选择字幕颜色"));
    m_picker = [](QWidget *owner, const QColor &initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, owner, tr("选择颜色"));
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
    m_value = value & 0xFFFFFF;
    paintSwatch();
}

QColor ColourButton::colourOf(quint32 value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 ColourButton::valueOf(const QColor &colour) {
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

void ColourButton::setValue(quint32 value) {
    value &= 0xFFFFFF;
    if (value == m_value)
        return;
    m_value = value;
    paintSwatch();
    Q_EMIT valueChanged(m_value);
}

void ColourButton::choose() {
    if (!m_picker)
        return;
    if (const std::optional<QColor> chosen = m_picker(window(), colourOf(m_value)))
        setValue(valueOf(*chosen));
}

void ColourButton::paintSwatch() {
    const QSize size = iconSize();
    QPixmap swatch(size);
    swatch.fill(colourOf(m_value));
    QPainter painter(&swatch);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.end();
    setIcon(QIcon(swatch));
}

} // namespace yz
