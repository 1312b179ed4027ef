/*
 * Builds the clip options form from the clip settings table, keeping each control in m_controls
 * under its settings key so that defaults, the settings file, recipes and options() all go through
 * the same controlValue/showControlValue pair. Check boxes are paired with the inputs they enable,
 * and refreshClipOptionsWithoutSaving applies those pairs and also decides the start button's
 * state. User clicks and file choices save the whole section at once, while programmatic changes
 * only emit optionsChanged. The font combo is filled later from a worker thread, so the font's
 * saved value lives apart in m_savedFont until setFontList can select it.
 */
#include "app/clip_options_panel.h"

#include "app/colour_button.h"
#include "app/form_widgets.h"
#include "app/pictures.h"
#include "jobs/clip/clip_settings.h"
#include "jobs/clip/clip_text.h"
#include "lists/video_list.h"
#include "tool/path_helpers.h"
#include "tool/settings_file.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yz {

namespace {

// The font is kept out of the generic settings loops because its combo is empty until the font
// list arrives; m_savedFont stands in for it until then.
const QString kFontKey = QStringLiteral("z1");

// An entry of a fixed list as the interface shows it: the subtitle's directions in the words of
// the interface's language, numbers as they are.
QString shownChoice(const QString &value) {
    // Only the shown text is translated; addCombo stores the untranslated value as item data,
    // which is what controlValue hands back.
    if (value == QStringLiteral("向左"))
        return QCoreApplication::translate("yz::ClipOptionsPanel", "向左");
    if (value == QStringLiteral("向右"))
        return QCoreApplication::translate("yz::ClipOptionsPanel", "向右");
    return value;
}

// What each number box lets be typed (the start checks judge the whole value): seconds and
// sizes take no letters, a frame rate may be a ratio, a position may be negative.
const QString kSeconds = QStringLiteral("\\d*\\.?\\d*");
// Example: kSeconds takes "1.5" or ".5", kRate also takes "30000/1001", and kSigned takes "-12"
// but rejects "1-2" because the minus may only lead.
const QString kWhole = QStringLiteral("\\d*");
const QString kSigned = QStringLiteral("-?\\d*");
const QString kRate = QStringLiteral("\\d*\\.?\\d*(/\\d*)?");

// The validator is parented to the edit, so it is deleted with it.
void acceptOnly(QLineEdit *edit, const QString &pattern) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

} // namespace

// The order of steps matters: controls and captions first, then defaults, then signal connections,
// then the layout. Defaults shown before the connections emit nothing and save nothing.
ClipOptionsPanel::ClipOptionsPanel(VideoList *clipList, QAbstractButton *startButton, QWidget *parent)
    : QWidget(parent), m_clipList(clipList), m_startButton(startButton) {
    setObjectName(QStringLiteral("clipOptionsPanel"));
    // The default picker opens the toolkit's file dialog; setFilePicker replaces it, and a null
    // picker makes chooseFile see a cancel.
    m_pickFile = [](QWidget *owner, const QString &title, const QString &filter, const QString &folder) {
        return QFileDialog::getOpenFileName(owner, title, folder, dialogFilter(filter));
    };

    // The edits in the order they run; each check box is followed by the inputs it enables.
    QCheckBox *trimHead = addCheck(QStringLiteral("x4"), tr("片头减时："));
    // addCheck also appends to m_checks, which is what counts as "an edit chosen" for the start
    // button.
    enables(trimHead, {addEdit(QStringLiteral("y4"), 48)});
    QCheckBox *trimTail = addCheck(QStringLiteral("x5"), tr("片尾减时："));
    enables(trimTail, {addEdit(QStringLiteral("y5"), 48)});
    QCheckBox *frameRate = addCheck(QStringLiteral("x20"), tr("帧速率："));
    enables(frameRate, {addEdit(QStringLiteral("y12"), 48)});
    addCheck(QStringLiteral("x14"), tr("视频锐化(某种程度上提高清晰度)"));
    addCheck(QStringLiteral("x15"), tr("视频去色"));
    addCheck(QStringLiteral("x10"), tr("去除视频声音"));
    addCheck(QStringLiteral("x11"), tr("添加闪烁光晕效果"));
    addCheck(QStringLiteral("x6"), tr("视频画面水平翻转"));
    addCheck(QStringLiteral("x7"), tr("视频画面垂直翻转"));
    QCheckBox *rotateCw = addCheck(QStringLiteral("x8"), tr("视频画面顺时针旋转90度"));
    QCheckBox *rotateCcw = addCheck(QStringLiteral("x9"), tr("视频画面逆时针旋转90度"));
    addCheck(QStringLiteral("x12"), tr("添加视频渐入效果"));
    addCheck(QStringLiteral("x13"), tr("添加视频色彩变幻效果"));
    addCheck(QStringLiteral("x19"), tr("添加光晕效果"));

    QCheckBox *subtitle = addCheck(QStringLiteral("x16"), tr("添加滚动字幕："));
    // Width 0 leaves the edit without a fixed width, so its maximumWidth stays QWIDGETSIZE_MAX and
    // buildLayout lets it stretch; the 48-pixel edits do not.
    m_subtitleText = addEdit(QStringLiteral("y6"), 0);
    m_subtitleText->setPlaceholderText(tr("输入要滚动显示的字幕文字"));
    m_reverseButton = addButton(QStringLiteral("超级按钮40"), tr("文字颠倒"));
    // The choices added here are cleared by setFontList; the real entries carry the font file as
    // item data, which options() reads.
    m_font = addCombo(kFontKey, 0);
    m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_font->setMinimumContentsLength(26); // a face and its file title, e.g. 文泉驿微米黑(wqy-microhei)
    m_fontSize = addCombo(QStringLiteral("z2"), 64);
    // Being editable, this combo is read and written as text by controlValue and showControlValue,
    // so a typed size such as "30" is kept even if not in the list.
    m_fontSize->setEditable(true);
    // The colour button is registered by hand under "ys" so the settings loops, captions and
    // optionsChanged wiring find it like any other control.
    m_colour = new ColourButton(65535, this);
    m_colour->setObjectName(QStringLiteral("颜色选择器1"));
    m_controls.insert(QStringLiteral("ys"), m_colour);
    QComboBox *direction = addCombo(QStringLiteral("z3"), 70);
    QComboBox *shadow = addCombo(QStringLiteral("z4"), 56);
    QLineEdit *bottom = addEdit(QStringLiteral("y11"), 48);
    QComboBox *speed = addCombo(QStringLiteral("z5"), 56);
    // A caption must be added after its control is registered, as it is looked up by the control's
    // key.
    addCaption(kFontKey, tr("字体："));
    addCaption(QStringLiteral("z2"), tr("字号："));
    addCaption(QStringLiteral("ys"), tr("颜色："));
    addCaption(QStringLiteral("z3"), tr("方向："));
    addCaption(QStringLiteral("z4"), tr("阴影："));
    addCaption(QStringLiteral("y11"), tr("底距："));
    addCaption(QStringLiteral("z5"), tr("速度："));
    enables(subtitle, {m_subtitleText, m_reverseButton, m_font, m_fontSize, m_colour, direction, shadow,
                       bottom, speed});
    // The notice is no setting and has no key; buildLayout places it by pointer and setFontList
    // hides or rewords it.
    m_fontNotice = new QLabel(this);
    m_fontNotice->setObjectName(QStringLiteral("fontNotice"));
    m_fontNotice->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_fontNotice->setText(tr("正在读取系统字体…"));

    QCheckBox *mergeAudio = addCheck(QStringLiteral("x17"), tr("合并音频文件："));
    QLineEdit *audioPath = addEdit(QStringLiteral("y7"), 0);
    m_audioButton = addButton(QStringLiteral("超级按钮38"), tr("选择音频文件"));
    enables(mergeAudio, {audioPath, m_audioButton});

    QCheckBox *watermark = addCheck(QStringLiteral("x18"), tr("添加图片水印："));
    QLineEdit *watermarkPath = addEdit(QStringLiteral("y8"), 0);
    m_watermarkButton = addButton(QStringLiteral("超级按钮39"), tr("选择水印图片"));
    QLineEdit *watermarkX = addEdit(QStringLiteral("y9"), 48);
    QLineEdit *watermarkY = addEdit(QStringLiteral("y10"), 48);
    addCaption(QStringLiteral("y9"), tr("左距："));
    addCaption(QStringLiteral("y10"), tr("顶距："));
    enables(watermark, {watermarkPath, m_watermarkButton, watermarkX, watermarkY});

    QCheckBox *delogo = addCheck(QStringLiteral("x21"), tr("去除视频水印，左距："));
    QLineEdit *delogoX = addEdit(QStringLiteral("y13"), 48);
    QLineEdit *delogoY = addEdit(QStringLiteral("y14"), 48);
    QLineEdit *delogoWidth = addEdit(QStringLiteral("y15"), 48);
    QLineEdit *delogoHeight = addEdit(QStringLiteral("y16"), 48);
    addCaption(QStringLiteral("y14"), tr("顶距："));
    addCaption(QStringLiteral("y15"), tr("宽度："));
    addCaption(QStringLiteral("y16"), tr("高度："));
    enables(delogo, {delogoX, delogoY, delogoWidth, delogoHeight});

    QCheckBox *resize = addCheck(QStringLiteral("x22"), tr("修改视频尺寸，宽度："));
    QLineEdit *width = addEdit(QStringLiteral("y17"), 56);
    QLineEdit *height = addEdit(QStringLiteral("y18"), 56);
    QComboBox *ratio = addCombo(QStringLiteral("z6"), 64);
    addCaption(QStringLiteral("y18"), tr(" × 高度："));
    addCaption(QStringLiteral("z6"), tr("比例："));
    enables(resize, {width, height, ratio});

    QCheckBox *blur = addCheck(QStringLiteral("x23"), tr("虚化边框背景，将原视频缩小到："));
    enables(blur, {addCombo(QStringLiteral("z8"), 70)});

    QCheckBox *topBottom = addCheck(QStringLiteral("x24"), tr("添加上下图片水印："));
    QLineEdit *topImage = addEdit(QStringLiteral("y25"), 0);
    m_topButton = addButton(QStringLiteral("超级按钮52"), tr("选择上图"));
    QLineEdit *bottomImage = addEdit(QStringLiteral("y26"), 0);
    m_bottomButton = addButton(QStringLiteral("超级按钮53"), tr("选择下图"));
    enables(topBottom, {topImage, m_topButton, m_bottomButton, bottomImage});

    // How the edits run, not an edit: it alone does not enable the start.
    QCheckBox *onePass =
        checkBox(findClipSetting(QStringLiteral("x25"))->formName(), tr("一次完成全部剪辑"), this);
    onePass->setToolTip(tr("所选的全部剪辑在一次转码中完成，速度快、画质损失少"));
    m_controls.insert(QStringLiteral("x25"), onePass);
    connect(onePass, &QCheckBox::clicked, this, &ClipOptionsPanel::refreshClipOptions);

    // Every control starts at its default, as on a first start without a settings file.
    for (const ClipSetting &setting : clipSettings()) {
        if (setting.key != kFontKey)
            showControlValue(setting.key, setting.defaultValue);
    }
    // The default font waits here until a font list exists to select it in.
    m_savedFont = findClipSetting(kFontKey)->defaultValue;

    // Clockwise and anticlockwise rotation exclude each other: checking one clears the other.
    connect(rotateCw, &QCheckBox::clicked, this, [rotateCcw](bool checked) {
        if (checked)
            rotateCcw->setChecked(false);
    });
    connect(rotateCcw, &QCheckBox::clicked, this, [rotateCw](bool checked) {
        if (checked)
            rotateCw->setChecked(false);
    });
    // A user's click refreshes and saves; setChecked from loading or recipes does not come through
    // here.
    for (QCheckBox *box : std::as_const(m_checks))
        connect(box, &QCheckBox::clicked, this, &ClipOptionsPanel::refreshClipOptions);

    connect(m_reverseButton, &QPushButton::clicked, this, &ClipOptionsPanel::reverseSubtitle);
    connect(m_audioButton, &QPushButton::clicked, this,
            [this, audioPath] { chooseFile(audioPath, Dialog::Audio, tr("选择音频文件")); });
    connect(m_watermarkButton, &QPushButton::clicked, this,
            [this, watermarkPath] { chooseFile(watermarkPath, Dialog::Image, tr("选择水印图片")); });
    connect(m_topButton, &QPushButton::clicked, this,
            [this, topImage] { chooseFile(topImage, Dialog::Image, tr("选择上图")); });
    connect(m_bottomButton, &QPushButton::clicked, this,
            [this, bottomImage] { chooseFile(bottomImage, Dialog::Image, tr("选择下图")); });

    // Each listed key must be a line edit, as the cast result is passed straight to acceptOnly.
    for (const auto &[keys, pattern] :
         {std::pair{QStringList{"y4", "y5"}, kSeconds}, std::pair{QStringList{"y12"}, kRate},
          std::pair{QStringList{"y13", "y14", "y15", "y16"}, kWhole},
          std::pair{QStringList{"y9", "y10", "y11", "y17", "y18"}, kSigned}}) {
        for (const QString &key : keys)
            acceptOnly(qobject_cast<QLineEdit *>(m_controls.value(key)), pattern);
    }
    // The size's line edit exists only because the combo was made editable above.
    acceptOnly(m_fontSize->lineEdit(), kSeconds);

    // Whoever shows what the options make hears of every change.
    for (QWidget *control : std::as_const(m_controls)) {
        if (auto *box = qobject_cast<QCheckBox *>(control))
            connect(box, &QCheckBox::toggled, this, &ClipOptionsPanel::optionsChanged);
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            connect(edit, &QLineEdit::textChanged, this, &ClipOptionsPanel::optionsChanged);
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            connect(combo, &QComboBox::currentTextChanged, this, &ClipOptionsPanel::optionsChanged);
        else if (auto *colour = qobject_cast<ColourButton *>(control))
            connect(colour, &ColourButton::valueChanged, this, &ClipOptionsPanel::optionsChanged);
    }

    // The layout looks controls and captions up by key, so it must come after all of them exist.
    buildLayout();
    // Without saving, so building the panel does not write the defaults over the settings file
    // before loadClipOptions reads it.
    refreshClipOptionsWithoutSaving();
}

// The reader thread captures this, so it must end before the members it reaches are destroyed.
ClipOptionsPanel::~ClipOptionsPanel() {
    if (m_fontReader.joinable())
        m_fontReader.join();
}

// The panel is made without a parent; setWidget reparents it into the scroll area, and
// widgetResizable lets it fill the width, scrolling only when the area is smaller.
ClipOptionsPanel *ClipOptionsPanel::placeInto(QWidget *area, VideoList *clipList,
                                              QAbstractButton *startButton) {
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(2, 4, 2, 2);
    auto *scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("clipOptionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *panel = new ClipOptionsPanel(clipList, startButton);
    scroll->setWidget(panel);
    layout->addWidget(scroll);
    return panel;
}

// The key must be one findClipSetting knows, as its result is dereferenced for the object name.
QCheckBox *ClipOptionsPanel::addCheck(const QString &key, const QString &caption) {
    QCheckBox *box = checkBox(findClipSetting(key)->formName(), caption, this);
    m_controls.insert(key, box);
    m_checks.append(box);
    return box;
}

QLineEdit *ClipOptionsPanel::addEdit(const QString &key, int width) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(findClipSetting(key)->formName());
    if (width > 0)
        edit->setFixedWidth(width);
    m_controls.insert(key, edit);
    return edit;
}

// The untranslated choice goes into item data so controlValue returns, say, "向左" whatever language
// the entry shows in.
QComboBox *ClipOptionsPanel::addCombo(const QString &key, int width) {
    auto *combo = new QComboBox(this);
    combo->setObjectName(findClipSetting(key)->formName());
    // Each entry keeps the value the settings and the jobs read; only what is shown is translated.
    for (const QString &choice : clipChoices(key))
        combo->addItem(shownChoice(choice), choice);
    if (width > 0)
        combo->setMinimumWidth(width);
    m_controls.insert(key, combo);
    return combo;
}

// Not auto-default, so Enter in an edit never presses one of these buttons.
QPushButton *ClipOptionsPanel::addButton(const QString &formName, const QString &caption) {
    auto *button = new QPushButton(caption, this);
    button->setObjectName(formName);
    button->setAutoDefault(false);
    return button;
}

void ClipOptionsPanel::enables(QCheckBox *box, const QList<QWidget *> &inputs) {
    m_enables.append({box, inputs});
}

// Each call to row makes one horizontal line; the labels made by unit have no m_captions entry and
// so stay enabled whatever their box.
void ClipOptionsPanel::buildLayout() {
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(3);
    // One row of controls: a settings key stands for its control with its caption before it,
    // a number for a gap of that many pixels.
    const auto row = [&](const QList<QVariant> &items) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        bool grows = false;
        for (const QVariant &item : items) {
            // Only the gaps are ints; the k() keys are strings and fall through to the lookup
            // below.
            if (item.typeId() == QMetaType::Int) {
                line->addSpacing(item.toInt());
                continue;
            }
            // A QWidget* item (the buttons, the notice, the unit labels) is used as it is;
            // anything else is a settings key.
            QWidget *control =
                item.canConvert<QWidget *>() ? item.value<QWidget *>() : m_controls.value(item.toString());
            if (QLabel *caption = m_captions.value(control))
                line->addWidget(caption);
            // Path and text boxes take the room that is left.
            const bool stretches =
                qobject_cast<QLineEdit *>(control) && control->maximumWidth() == QWIDGETSIZE_MAX;
            grows = grows || stretches;
            line->addWidget(control, stretches ? 1 : 0);
        }
        // With no stretching edit in the row, a trailing stretch packs the controls to the left.
        if (!grows)
            line->addStretch(1);
        rows->addLayout(line);
    };
    const auto w = [](QWidget *widget) { return QVariant::fromValue(widget); };
    const auto unit = [this](const QString &text) {
        return QVariant::fromValue<QWidget *>(new QLabel(text, this));
    };
    const auto k = [](const char *key) { return QVariant(QString::fromLatin1(key)); };
    const QVariant gap(18);

    row({k("x4"), k("y4"), unit(tr("秒")), gap, k("x5"), k("y5"), unit(tr("秒")), gap, k("x20"), k("y12"),
         unit(tr("帧/秒")), gap, k("x14"), gap, k("x15"), gap, k("x10")});
    row({k("x11"), gap, k("x6"), gap, k("x7"), gap, k("x8"), gap, k("x9"), gap, k("x12")});
    row({k("x13"), gap, k("x19"), gap, k("x23"), k("z8")});
    row({k("x16"), k("y6"), w(m_reverseButton), w(m_fontNotice)});
    // Example: the subtitle settings row starts with a 22-pixel indent and puts 12 pixels between
    // its controls, against 18 elsewhere.
    const QVariant narrow(12);
    row({QVariant(22), k("z1"), narrow, k("z2"), narrow, k("ys"), narrow, k("z3"), narrow, k("z4"), narrow,
         k("y11"), narrow, k("z5")});
    row({k("x17"), k("y7"), w(m_audioButton), gap, k("x21"), k("y13"), k("y14"), k("y15"), k("y16")});
    row({k("x18"), k("y8"), w(m_watermarkButton), k("y9"), k("y10"), gap, k("x22"), k("y17"), k("y18"),
         k("z6")});
    row({k("x24"), k("y25"), w(m_topButton), k("y26"), w(m_bottomButton)});
    row({k("x25")});
    rows->addStretch(1);
}

// Keyed by the widget, so both buildLayout and the enable pass find a caption from its control.
void ClipOptionsPanel::addCaption(const QString &key, const QString &text) {
    m_captions.insert(m_controls.value(key), new QLabel(text, this));
}

// The entry point for user edits: every click on an edit box ends here, so the settings file
// follows the form.
void ClipOptionsPanel::refreshClipOptions() {
    refreshClipOptionsWithoutSaving();
    saveClipOptions();
}

void ClipOptionsPanel::refreshClipOptionsWithoutSaving() {
    for (const auto &[box, inputs] : std::as_const(m_enables)) {
        // Example: unchecking "x16" disables the subtitle text, the reverse button, the font,
        // size, colour, direction, shadow, bottom distance and speed, with their captions.
        const bool on = box->isChecked();
        for (QWidget *input : inputs) {
            input->setEnabled(on);
            // A caption follows its input, so the page reads which values are in use.
            if (QLabel *caption = m_captions.value(input))
                caption->setEnabled(on);
        }
    }
    // m_startButton may be null, and while m_runOwnsStart says true the run's stop button is left
    // untouched.
    if (m_startButton && !(m_runOwnsStart && m_runOwnsStart())) {
        const bool anyEdit = std::any_of(m_checks.cbegin(), m_checks.cend(),
                                         [](const QCheckBox *box) { return box->isChecked(); });
        // Example: three rows and no edit box checked give a disabled button with the "勾选"
        // tooltip; an empty list gives the "添加" tooltip whatever is checked.
        const bool rows = m_clipList && m_clipList->itemCount() > 0;
        m_startButton->setEnabled(rows && anyEdit);
        // A greyed button says what it waits for.
        m_startButton->setToolTip(!rows      ? tr("请先添加要剪辑的视频")
                                  : !anyEdit ? tr("请先勾选至少一项剪辑")
                                             : QString());
    }
}

// An unknown key finds no control and gives an empty text.
QString ClipOptionsPanel::controlValue(const QString &key) const {
    QWidget *control = m_controls.value(key);
    // Check boxes map to the settings file's "y" and "n".
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("y") : QStringLiteral("n");
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    // An editable combo or one with nothing selected gives its text; a fixed list gives the stored
    // untranslated value.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->isEditable() || combo->currentIndex() < 0 ? combo->currentText()
                                                                : combo->currentData().toString();
    if (auto *colour = qobject_cast<ColourButton *>(control))
        return QString::number(colour->value());
    return {};
}

// An unknown key, or a setting with no control, is ignored.
void ClipOptionsPanel::showControlValue(const QString &key, const QString &value) {
    const ClipSetting *setting = findClipSetting(key);
    QWidget *control = m_controls.value(key);
    if (!setting || !control)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // The editable font size takes any text, even one not among its entries.
        if (combo->isEditable()) {
            combo->setCurrentText(value);
            return;
        }
        // A fixed list takes the first entry that begins with the value; when none does,
        // the choice stays as it was.
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemData(i).toString();
        const int index = indexStartingWith(entries, value);
        if (index >= 0)
            combo->setCurrentIndex(index);
        return;
    }
    // Check boxes and the colour go through the settings' own reading rules.
    ClipOptions read;
    setting->applyTo(read, value);
    const QString shown = setting->valueIn(read);
    if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setChecked(shown == QLatin1String("y"));
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(shown);
    else if (auto *colour = qobject_cast<ColourButton *>(control))
        colour->setValue(shown.toUInt());
}

// Format, folder and the run's other fields are left at their defaults; ClipController fills them
// before starting.
ClipOptions ClipOptionsPanel::options() const {
    ClipOptions options;
    for (const ClipSetting &setting : clipSettings()) {
        if (setting.key != kFontKey)
            setting.applyTo(options, controlValue(setting.key));
    }
    // With an empty font list both are empty, since currentText is empty and the invalid item data
    // turns into an empty string.
    options.fontEntry = m_font->currentText();
    options.fontFile = m_font->currentData().toString();
    return options;
}

void ClipOptionsPanel::saveClipOptions() {
    // While the font list is still being read (or came back empty) the combo shows nothing;
    // the font the file holds is kept rather than overwritten with an empty one.
    if (!m_font->currentText().isEmpty())
        m_savedFont = m_font->currentText();
    // Each setting is written in clipSettings order, the font from m_savedFont rather than the
    // combo.
    QList<QPair<QString, QString>> values;
    for (const ClipSetting &setting : clipSettings())
        values.append({setting.key, setting.key == kFontKey ? m_savedFont : controlValue(setting.key)});
    SettingsFile::standard().writeAll(clipSettingsSection(), values);
}

// Keys missing from the file take their table defaults; showControlValue emits optionsChanged for
// each change.
void ClipOptionsPanel::loadClipOptions() {
    const SettingsFile settings = SettingsFile::standard();
    const QString section = clipSettingsSection();
    for (const QString &key : clipLoadOrder())
        showControlValue(key, settings.read(section, key, findClipSetting(key)->defaultValue));
    m_savedFont = settings.read(section, kFontKey, findClipSetting(kFontKey)->defaultValue);
    // Before the list is filled, setFontList selects m_savedFont later.
    if (m_fontsFilled)
        selectSavedFont();
    // Refreshing also saves, so the file is rewritten with the values as the controls read them
    // back.
    refreshClipOptions();
}

void ClipOptionsPanel::showOptions(const ClipOptions &options) {
    for (const ClipSetting &setting : clipSettings()) {
        if (setting.key != kFontKey)
            showControlValue(setting.key, setting.valueIn(options));
    }
    // An empty fontEntry keeps the current font.
    if (!options.fontEntry.isEmpty()) {
        m_savedFont = options.fontEntry;
        if (m_fontsFilled)
            selectSavedFont();
    }
    refreshClipOptions();
}

// A thread once started stays joinable until the destructor joins it, so the list is read at most
// once per panel.
void ClipOptionsPanel::fillFontList(std::function<QList<FontEntry>()> source) {
    if (m_fontReader.joinable())
        return;
    if (!source)
        source = [] { return listFonts(); };
    m_fontNotice->setText(tr("正在读取系统字体…"));
    m_fontNotice->show();
    // The source runs off the UI thread; the fonts are copied into the queued call, which then
    // shows them on the panel's thread.
    m_fontReader = std::thread([this, source = std::move(source)] {
        const QList<FontEntry> fonts = source();
        // Shown on the UI thread; dropped there when the panel is gone by then.
        QMetaObject::invokeMethod(
            this, [this, fonts] { setFontList(fonts); }, Qt::QueuedConnection);
    });
}

// Clearing and adding entries changes the combo's current text, which emits optionsChanged.
void ClipOptionsPanel::setFontList(const QList<FontEntry> &fonts) {
    m_font->clear();
    // Fonts that can draw Chinese lead the list and carry a mark; the entry's text stays the
    // face and file title, which the settings keep.
    const QIcon marked = chineseFontIcon();
    // The marked and unmarked icons both come from chineseFontIcon, told apart by its argument.
    const QIcon unmarked = chineseFontIcon(true);
    for (const FontEntry &font : fonts) {
        m_font->addItem(font.chinese ? marked : unmarked, font.entry, font.file);
        m_font->setItemData(m_font->count() - 1, font.chinese ? tr("可显示中文") : tr("不能显示中文"),
                            Qt::ToolTipRole);
    }
    // Set even for an empty list, so startFromPage then stops treating the empty combo as still
    // being read.
    m_fontsFilled = true;
    selectSavedFont();
    if (!fonts.isEmpty()) {
        m_fontNotice->hide();
    } else {
        m_fontNotice->setText(tr("系统中没有找到字体，无法添加滚动字幕"));
        m_fontNotice->show();
    }
}

void ClipOptionsPanel::selectSavedFont() {
    if (m_font->count() == 0)
        return;
    // Example: a saved "文泉驿微米黑" selects the entry "文泉驿微米黑(wqy-microhei)"; a saved font that
    // matches nothing falls back to the first entry.
    const int saved = m_font->findText(m_savedFont, Qt::MatchStartsWith);
    m_font->setCurrentIndex(saved >= 0 ? saved : 0);
}

void ClipOptionsPanel::reverseSubtitle() {
    const QString text = m_subtitleText->text();
    if (!text.isEmpty())
        m_subtitleText->setText(reverseText(text));
}

// Example: "音频文件|*.mp3;*.wav" becomes "音频文件 (*.mp3 *.wav)"; empty parts as in "*.a;;*.b" are
// dropped, and a filter with no bar is returned unchanged.
QString ClipOptionsPanel::dialogFilter(const QString &filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QStringList patterns = filter.mid(bar + 1).split(u';', Qt::SkipEmptyParts);
    return filter.left(bar) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

void ClipOptionsPanel::chooseFile(QLineEdit *box, Dialog dialog, const QString &title) {
    // A reference, so the remembered folder is updated in place; the three image buttons share one
    // folder.
    QString &folder = dialog == Dialog::Audio ? m_audioFolder : m_imageFolder;
    const QString current = box->text().trimmed();
    // A path already in the box wins over the remembered folder as the place to open.
    if (!current.isEmpty() && !parentFolder(current).isEmpty())
        folder = parentFolder(current);
    const QString chosen =
        m_pickFile
            ? m_pickFile(window(), title, dialog == Dialog::Audio ? audioFilter() : imageFilter(), folder)
            : QString();
    // A cancel or a null picker leaves both the box and the folder as they were.
    if (!chosen.isEmpty()) {
        const QString path = QDir::toNativeSeparators(chosen);
        box->setText(path);
        folder = parentFolder(path);
    }
    // Saved explicitly, since setText only emits optionsChanged and saving otherwise follows check
    // box clicks; this also runs after a cancel.
    saveClipOptions();
}

} // namespace yz
