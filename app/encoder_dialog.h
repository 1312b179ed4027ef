#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QSpinBox;
class QThread;

namespace yz {

/// "编码设置": the encoder, its speed and its quality for every picture the three jobs encode,
/// written to the program's section of the settings file as they change and read by each job
/// when it starts. The hardware encoders this machine has are looked for the first time the
/// dialog opens, on a thread of their own; a saved choice is listed meanwhile.
class EncoderDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EncoderDialog)

public:
    explicit EncoderDialog(QWidget *parent = nullptr);
    /// Waits for a search still under way.
    ~EncoderDialog() override;

    QComboBox *encoderBox = nullptr; ///< 编码器
    QComboBox *speedBox = nullptr;   ///< 编码速度
    QSpinBox *qualityBox = nullptr;  ///< 画质; its lowest value stands for the encoder's own

    /// Lists the hardware encoders found (the search's end; tests call it themselves).
    void setHardwareEncoders(const QStringList &names);
    /// Starts looking for the hardware encoders unless a search has run already.
    void searchHardware();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addEncoder(const QString &name);
    QPointer<QThread> m_search;
    bool m_searched = false;
};

} // namespace yz
