#pragma once

#include "jobs/clip/clip_options.h"
#include "jobs/clip/font_list.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <thread>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yz {

class ColourButton;
class VideoList;

/// The clip page's options, "第二步：设置新视频选项": the 21 edit check boxes with the inputs
/// each one enables, the subtitle's font, size, colour, direction, shadow, distance and
/// speed, the four file-choice buttons and "文字颠倒". Decides whether "开始剪辑" may be
/// pressed, and keeps every option in the settings file's clip section.
class ClipOptionsPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipOptionsPanel)

public:
    /// Gives the chosen file, or an empty text when the user cancelled.
    using FilePicker = std::function<QString(QWidget *parent, const QString &title, const QString &filter,
                                             const QString &initialFolder)>;

    /// `clipList` is 超级列表框4 and `startButton` 超级按钮37, whose enabled state the panel decides.
    ClipOptionsPanel(VideoList *clipList, QAbstractButton *startButton, QWidget *parent = nullptr);
    /// Waits for a font-list fill still under way.
    ~ClipOptionsPanel() override;

    /// Builds a panel into the page's options area (which must have no layout yet), scrolling
    /// when the area is too small for it.
    static ClipOptionsPanel *placeInto(QWidget *area, VideoList *clipList, QAbstractButton *startButton);

    /// The options as the controls show them now; format, folder and dryRun keep their
    /// defaults. fontEntry is 组合框1's text and fontFile that entry's file (both empty
    /// while the font list is empty).
    ClipOptions options() const;

    QLineEdit *subtitleTextEdit() const { return m_subtitleText; } ///< 编辑框6
    QComboBox *fontSizeCombo() const { return m_fontSize; }        ///< 组合框2
    QComboBox *fontCombo() const { return m_font; }                ///< 组合框1
    ColourButton *colourButton() const { return m_colour; }        ///< 颜色选择器1
    /// Says that the font list is being read, or that it came back empty.
    QLabel *fontNotice() const { return m_fontNotice; }

    /// Enables each input exactly while its check box is checked, enables the start button
    /// when the clip list has rows, an edit is chosen and the start is not blocked, then saves.
    void refreshClipOptions();
    /// Writes every option to the settings file in one go. While the font list is empty the
    /// saved font stays as it was.
    void saveClipOptions();
    /// Shows the options of the settings file (missing keys give their defaults), then
    /// refreshes. The saved font is selected once the font list is there.
    void loadClipOptions();
    /// Shows the given options (a recipe): every page option, the font by its entry once the
    /// font list is there; then refreshes, which saves them as the page's options.
    void showOptions(const ClipOptions &options);

    /// While `owned` says true (a run is under way) the button is the run's stop button: the
    /// panel leaves its enabled state alone, whatever the list or the options do.
    void setRunOwnsStart(std::function<bool()> owned) { m_runOwnsStart = std::move(owned); }

    /// Reads the font list on a worker thread (listFonts() unless `source` is given) and shows
    /// it once read, selecting the saved font.
    void fillFontList(std::function<QList<FontEntry>()> source = {});
    /// Shows a font list now: selects the first entry that begins with the saved font (case
    /// ignored), else the first entry. UI thread.
    void setFontList(const QList<FontEntry> &fonts);
    bool fontListFilled() const { return m_fontsFilled; }

    /// Replaces the open-file dialogs (tests, other desktops).
    void setFilePicker(FilePicker picker) { m_pickFile = std::move(picker); }

    /// "文字颠倒": reverses the subtitle text by whole characters; an empty text is left alone.
    void reverseSubtitle();

Q_SIGNALS:
    /// Any option changed: a box ticked, a text typed, a choice or colour made, a font listed.
    void optionsChanged();

public:
    /// The open-file dialogs' filters as the page states them ("描述|*.a;*.b").
    static QString audioFilter() { return QStringLiteral("音频文件|*.mp3;*.wav"); }
    static QString imageFilter() { return QStringLiteral("图片文件|*.jpg;*.gif;*.png;*.jpeg"); }
    /// A "描述|*.a;*.b" filter in the toolkit's form "描述 (*.a *.b)".
    static QString dialogFilter(const QString &filter);

private:
    enum class Dialog { Audio, Image };

    QCheckBox *addCheck(const QString &key, const QString &caption);
    QLineEdit *addEdit(const QString &key, int width);
    QComboBox *addCombo(const QString &key, int width);
    QPushButton *addButton(const QString &formName, const QString &caption);
    void addCaption(const QString &key, const QString &text);
    void enables(QCheckBox *box, const QList<QWidget *> &inputs);
    void refreshClipOptionsWithoutSaving();
    /// Selects the first font entry that begins with the saved font (case ignored), else the
    /// first entry.
    void selectSavedFont();
    void buildLayout();
    void chooseFile(QLineEdit *box, Dialog dialog, const QString &title);
    QString controlValue(const QString &key) const;
    void showControlValue(const QString &key, const QString &value);

    VideoList *const m_clipList;
    QAbstractButton *const m_startButton;
    std::function<bool()> m_runOwnsStart;
    FilePicker m_pickFile;

    QHash<QString, QWidget *> m_controls; ///< by settings key
    QList<QCheckBox *> m_checks;          ///< the 21 edits
    QList<QPair<QCheckBox *, QList<QWidget *>>> m_enables;
    QHash<QWidget *, QLabel *> m_captions; ///< the caption before an input

    QLineEdit *m_subtitleText = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_fontSize = nullptr;
    ColourButton *m_colour = nullptr;
    QLabel *m_fontNotice = nullptr;
    QPushButton *m_reverseButton = nullptr;
    QPushButton *m_audioButton = nullptr;
    QPushButton *m_watermarkButton = nullptr;
    QPushButton *m_topButton = nullptr;
    QPushButton *m_bottomButton = nullptr;

    /// The font the settings file holds, kept until the font list can show it.
    QString m_savedFont;
    bool m_fontsFilled = false;
    /// Where each dialog opens next; the three image buttons share one.
    QString m_audioFolder;
    QString m_imageFolder;

    std::thread m_fontReader;
};

} // namespace yz
