#include "app/encoder_dialog.h"

#include "tool/run_directory.h"
#include "tool/settings_keys.h"
#include "tool/video_encoder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace yz {

namespace {
constexpr int kOwnQuality = -1; // the quality box's "默认"
} // namespace

EncoderDialog::EncoderDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("编码设置"));
    setWindowTitle(tr("编码设置"));
    const EncoderSettings saved = encoderSettingsFromFile();

    encoderBox = new QComboBox(this);
    encoderBox->setObjectName(QStringLiteral("编码器"));
    encoderBox->addItem(tr("自动"), encoderNames::Auto);
    encoderBox->addItem(tr("libx264（软件编码）"), encoderNames::Software);
    if (hardwareEncoderNames().contains(saved.encoder))
        addEncoder(saved.encoder);
    encoderBox->setCurrentIndex(std::max(0, encoderBox->findData(saved.encoder)));
    encoderBox->setToolTip(tr("自动：用这台电脑能用的硬件编码器，编码失败的视频改用 libx264"));

    speedBox = new QComboBox(this);
    speedBox->setObjectName(QStringLiteral("编码速度"));
    speedBox->addItem(tr("默认"), QString());
    for (const QString &preset : speedPresets())
        speedBox->addItem(preset, preset);
    speedBox->setCurrentIndex(std::max(0, speedBox->findData(saved.speed)));
    speedBox->setToolTip(tr("越快，同样画质的文件越大；默认为编码器自己的速度（libx264 为 medium）"));

    qualityBox = new QSpinBox(this);
    qualityBox->setObjectName(QStringLiteral("画质"));
    qualityBox->setRange(kOwnQuality, kWorstQuality);
    qualityBox->setSpecialValueText(tr("默认"));
    qualityBox->setValue(saved.quality.isEmpty() ? kOwnQuality : saved.quality.toInt());
    qualityBox->setToolTip(tr("固定画质，0 最好（文件最大）到 51；默认为编码器自己的（libx264 为 23）"));

    auto *form = new QFormLayout;
    form->addRow(tr("编码器"), encoderBox);
    form->addRow(tr("编码速度"), speedBox);
    form->addRow(tr("画质"), qualityBox);
    auto *note = new QLabel(
        tr("用于每一次重新编码：合并的转码、剪辑的每一步和一次完成、转换时需要编码的画面。"), this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(encoderBox, &QComboBox::currentIndexChanged, this,
            [this] { writeSetting(settingKeys::encoder(), encoderBox->currentData().toString()); });
    connect(speedBox, &QComboBox::currentIndexChanged, this,
            [this] { writeSetting(settingKeys::encoderSpeed(), speedBox->currentData().toString()); });
    connect(qualityBox, &QSpinBox::valueChanged, this, [](int value) {
        writeSetting(settingKeys::encoderQuality(),
                     value == kOwnQuality ? QString() : QString::number(value));
    });
}

EncoderDialog::~EncoderDialog() {
    if (m_search) {
        m_search->wait();
        delete m_search;
    }
}

void EncoderDialog::addEncoder(const QString &name) {
    if (encoderBox->findData(name) < 0)
        encoderBox->addItem(name, name);
}

void EncoderDialog::setHardwareEncoders(const QStringList &names) {
    for (const QString &name : names)
        addEncoder(name);
}

void EncoderDialog::searchHardware() {
    if (m_searched)
        return;
    m_searched = true;
    const QString tool = toolPath();
    QPointer<EncoderDialog> self(this);
    m_search = QThread::create([tool, self] {
        const QStringList found = confirmedHardwareEncoders(tool);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found] {
                if (self)
                    self->setHardwareEncoders(found);
            },
            Qt::QueuedConnection);
    });
    m_search->start();
}

void EncoderDialog::showEvent(QShowEvent *event) {
    searchHardware();
    QDialog::showEvent(event);
}

} // namespace yz
