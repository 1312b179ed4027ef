#pragma once

#include "jobs/clip/clip_preview.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace yz {

class ClipOptionsPanel;
class VideoList;

/// The clip page's preview: one frame of the chosen row (the first row when none is chosen)
/// with every ticked edit applied, made by that row's one-pass line, beside the source's frame
/// at the same moment; a slider over the video's length picks the moment. A new picture is
/// made in the background once the options, the row or the moment have settled for a moment;
/// a newer one ends the one being made. When no picture can be made the area says why.
/// "试看 5 秒" makes five seconds from the moment and hands them to the system's player.
class ClipPreviewArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipPreviewArea)

public:
    /// Opens a file with the desktop's player.
    using UrlOpener = std::function<void(const QUrl &)>;

    /// How long the options must stand still before a picture is made (milliseconds).
    static constexpr int kSettleMs = 300;

    ClipPreviewArea(VideoList *clipList, ClipOptionsPanel *panel, QWidget *parent = nullptr);
    ~ClipPreviewArea() override;

    /// Builds an area into the page's preview box (which must have no layout yet).
    static ClipPreviewArea *placeInto(QWidget *box, VideoList *clipList, ClipOptionsPanel *panel);

    QLabel *editedPicture() const { return m_edited; }   ///< clipPreviewPicture
    QLabel *sourcePicture() const { return m_source; }   ///< clipSourcePicture
    QLabel *note() const { return m_note; }              ///< clipPreviewNote
    QSlider *slider() const { return m_slider; }         ///< clipPreviewSlider, tenths of a second
    QPushButton *trialButton() const { return m_trial; } ///< clipTrialButton "试看 5 秒"
    QCheckBox *compareBox() const { return m_compare; }  ///< clipCompareBox "对比原视频"

    /// The previewers (tests).
    ClipPreviewer *previewer() const { return m_previewer; }
    ClipPreviewer *trialMaker() const { return m_trialMaker; }
    /// The last preview shown, and how many have been shown.
    const ClipPreview &lastPreview() const { return m_last; }
    int shownCount() const { return m_shown; }
    /// The video the area shows ("" without rows).
    QString currentSource() const { return m_sourcePath; }

    /// Replaces the player (tests).
    void setUrlOpener(UrlOpener opener) { m_open = std::move(opener); }

    /// Asks for a new picture once things have settled (options, row or moment changed).
    void schedule();
    /// Makes the picture now.
    void requestNow();
    /// "试看 5 秒": makes the seconds from the moment and plays them; a second press while they
    /// are made cancels.
    void makeTrial();

Q_SIGNALS:
    /// A preview was shown (its picture, or its reason).
    void previewShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onFinished(quint64 id, const ClipPreview &preview);
    void onTrialFinished(quint64 id, const ClipPreview &preview);
    void followRow();
    void showPicture(QLabel *label, const QString &file, QPixmap &kept);
    void refitPictures();
    void setNote(const QString &text, bool problem);
    void updateTimeLabel();
    QSize pictureBound() const;
    ClipPreviewRequest baseRequest() const;

    VideoList *const m_list;
    QPointer<ClipOptionsPanel> m_panel;
    ClipPreviewer *m_previewer;
    ClipPreviewer *m_trialMaker;
    QTimer *m_settle;
    UrlOpener m_open;

    QLabel *m_edited = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_time = nullptr;
    QSlider *m_slider = nullptr;
    QPushButton *m_trial = nullptr;
    QCheckBox *m_compare = nullptr;

    QPixmap m_editedPixmap;
    QPixmap m_sourcePixmap;
    QString m_sourcePath;
    bool m_momentChosen = false; // the user moved the slider for this video
    quint64 m_pending = 0;
    quint64 m_trialPending = 0;
    QSize m_lastBound;
    ClipPreview m_last;
    int m_shown = 0;
};

} // namespace yz
