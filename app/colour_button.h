#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>
#include <optional>

namespace yz {

/// A swatch button holding one colour as a system colour value (red in the lowest byte,
/// then green, then blue). A click opens the colour dialog.
class ColourButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColourButton)

public:
    /// Gives the chosen colour, or nothing when the user cancelled.
    using ColourPicker = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;

    explicit ColourButton(quint32 value = 65535, QWidget *parent = nullptr);

    quint32 value() const { return m_value; }
    void setValue(quint32 value);

    static QColor colourOf(quint32 value);
    static quint32 valueOf(const QColor &colour);

    /// Replaces the colour dialog (tests, other desktops).
    void setColourPicker(ColourPicker picker) { m_picker = std::move(picker); }

    /// The click: asks for a colour starting at the current one and keeps a chosen one.
    void choose();

Q_SIGNALS:
    void valueChanged(quint32 value);

private:
    void paintSwatch();

    quint32 m_value = 0;
    ColourPicker m_picker;
};

} // namespace yz
