/*
 * Previews the clip options on one row's video. Changes to the list or selection go to followRow,
 * which resets the state for a new path. Option edits, slider moves, compare toggles and large
 * resizes go to schedule, whose single-shot timer calls requestNow once things go quiet.
 * requestNow sends a request to m_previewer and keeps the returned id, and onFinished only acts on
 * that id: it fits the slider to the duration and shows both pictures or a reason. Trials use a
 * second previewer and id so they never clash with stills: makeTrial either starts or cancels one,
 * and onTrialFinished loops it in the edited label and opens the file.
 */
#include "app/clip_preview_area.h"

#include "app/clip_options_panel.h"
#include "jobs/clip/clip_lines.h"
#include "lists/video_list.h"
#include "tool/language.h"
#include "tool/stream_probe.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace yz {

namespace {

QLabel *pictureLabel(const QString &formName, const QString &tip, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(formName);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(160, 90);
    // With the Ignored policy the pixmap never sets the label's size, so a bigger picture cannot
    // grow the layout; refitPictures scales pictures to the label instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: #1e1e1e; color: #bbbbbb; border: 1px solid #555; }"));
    label->setToolTip(tip);
    label->setWordWrap(true);
    return label;
}

// Rounded up, so that small changes of the window do not ask for new pictures.
int roundUp(int value, int step) {
    // For example roundUp(650, 64) is 713 / 64 = 11, times 64 = 704, while roundUp(640, 64) stays
    // 640.
    return (value + step - 1) / step * step;
}

} // namespace

// By default m_open hands the URL to QDesktopServices::openUrl; tests can swap it with
// setUrlOpener.
ClipPreviewArea::ClipPreviewArea(VideoList *clipList, ClipOptionsPanel *panel, QWidget *parent)
    : QWidget(parent), m_list(clipList), m_panel(panel), m_previewer(new ClipPreviewer(QString(), this)),
      m_trialMaker(new ClipPreviewer(QString(), this)), m_settle(new QTimer(this)),
      m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("clipPreviewArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(4);
    m_edited = pictureLabel(QStringLiteral("clipPreviewPicture"), tr("剪辑后的画面"), this);
    m_source = pictureLabel(QStringLiteral("clipSourcePicture"), tr("原视频的画面"), this);
    pictures->addWidget(m_edited, 1);
    pictures->addWidget(m_source, 1);
    layout->addLayout(pictures, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("clipPreviewNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_note);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("clipPreviewSlider"));
    m_slider->setRange(0, 0);
    m_slider->setToolTip(tr("选择预览的时刻"));
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("clipPreviewTime"));
    m_compare = new QCheckBox(tr("对比原视频"), this);
    m_compare->setObjectName(QStringLiteral("clipCompareBox"));
    m_compare->setChecked(true);
    m_trial = new QPushButton(tr("试看 5 秒"), this);
    m_trial->setObjectName(QStringLiteral("clipTrialButton"));
    m_trial->setAutoDefault(false);
    m_trial->setToolTip(
        tr("生成从这一时刻起 5 秒的新视频，在预览区循环播放并用播放器打开，可查看渐入、滚动字幕和帧速率"));
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_time);
    controls->addWidget(m_compare);
    controls->addWidget(m_trial);
    layout->addLayout(controls);

    // Every schedule call restarts this countdown, so a burst of changes makes only one request,
    // kSettleMs after the last change.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &ClipPreviewArea::requestNow);
    connect(m_previewer, &ClipPreviewer::finished, this, &ClipPreviewArea::onFinished);
    connect(m_trialMaker, &ClipPreviewer::finished, this, &ClipPreviewArea::onTrialFinished);
    if (m_panel)
        connect(m_panel, &ClipOptionsPanel::optionsChanged, this, &ClipPreviewArea::schedule);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        // Only a real slider move marks the moment as chosen; onFinished and followRow set the
        // slider under a QSignalBlocker so they never reach this.
        m_momentChosen = true;
        updateTimeLabel();
        schedule();
    });
    connect(m_compare, &QCheckBox::toggled, this, [this](bool on) {
        m_source->setVisible(on);
        // This is deferred to the event loop so the layout has handled the visibility change
        // before the labels' new sizes are read.
        QTimer::singleShot(0, this, [this, on] {
            refitPictures();
            // The source's frame is made only while it is shown: switched on, it is made now.
            if (pictureBound().width() > m_lastBound.width() || (on && m_sourcePixmap.isNull()))
                schedule();
        });
    });
    connect(m_trial, &QPushButton::clicked, this, &ClipPreviewArea::makeTrial);

    // The row shown: the first selected, else the first.
    connect(m_list, &QAbstractItemModel::rowsInserted, this, &ClipPreviewArea::followRow);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &ClipPreviewArea::followRow);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, &ClipPreviewArea::followRow);
    connect(m_list, &QAbstractItemModel::modelReset, this, &ClipPreviewArea::followRow);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClipPreviewArea::followRow);
    m_edited->setText(tr("添加视频后，这里显示剪辑后的画面"));
    setNote(QString(), false);
    // Picks the first row to show, or shows the placeholder text when the list is empty.
    followRow();
}

ClipPreviewArea::~ClipPreviewArea() = default;

ClipPreviewArea *ClipPreviewArea::placeInto(QWidget *box, VideoList *clipList, ClipOptionsPanel *panel) {
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *area = new ClipPreviewArea(clipList, panel, box);
    layout->addWidget(area);
    return area;
}

void ClipPreviewArea::followRow() {
    const int selected = m_list->firstSelected();
    const QString path = m_list->itemText(selected >= 0 ? selected : 0, VideoList::PathColumn);
    // A reorder or a selection that keeps the same file keeps the picture, the moment and any
    // pending request.
    if (path == m_sourcePath)
        return;
    m_sourcePath = path;
    // A new video goes back to an unchosen moment, so the next request sends at = -1.
    m_momentChosen = false;
    m_last = ClipPreview();
    stopLoop();
    {
        // The blocker stops the range reset from counting as a slider move.
        const QSignalBlocker blocker(m_slider);
        m_slider->setRange(0, 0);
    }
    m_editedPixmap = QPixmap();
    m_sourcePixmap = QPixmap();
    m_edited->clear();
    m_source->clear();
    updateTimeLabel();
    // With no video, the timer and any pending request are stopped, and m_pending is set to 0 so a
    // late result is ignored.
    if (path.isEmpty()) {
        m_settle->stop();
        m_previewer->cancel();
        m_pending = 0;
        m_edited->setText(tr("添加视频后，这里显示剪辑后的画面"));
        setNote(QString(), false);
        return;
    }
    schedule();
}

void ClipPreviewArea::schedule() {
    if (m_sourcePath.isEmpty())
        return;
    m_settle->start();
}

ClipPreviewRequest ClipPreviewArea::baseRequest() const {
    ClipPreviewRequest request;
    // Without a panel the request keeps its default options; requestNow and makeTrial both start
    // from this request.
    if (m_panel)
        request.options = m_panel->options();
    request.source = m_sourcePath;
    request.sourceFrame = m_compare->isChecked();
    return request;
}

QSize ClipPreviewArea::pictureBound() const {
    const qreal ratio = devicePixelRatioF();
    const QSize size = m_edited->contentsRect().size() * ratio;
    // Example: a 300x170 label at ratio 1.5 gives 450x255, which becomes 512x256. The 160/90
    // floors apply before rounding.
    return QSize(roundUp(std::max(size.width(), 160), 64), roundUp(std::max(size.height(), 90), 64));
}

void ClipPreviewArea::requestNow() {
    m_settle->stop();
    if (m_sourcePath.isEmpty())
        return;
    ClipPreviewRequest request = baseRequest();
    // The slider counts tenths, so a value of 125 asks for 12.5 s.
    request.at = m_momentChosen ? m_slider->value() / 10.0 : -1;
    request.bound = pictureBound();
    // resizeEvent and the compare toggle measure growth against this bound.
    m_lastBound = request.bound;
    // The returned id replaces m_pending, so onFinished ignores results for older requests.
    m_pending = m_previewer->request(request);
    setNote(tr("正在生成预览…"), false);
}

void ClipPreviewArea::onFinished(quint64 id, const ClipPreview &preview) {
    if (id != m_pending)
        return;
    m_pending = 0;
    m_last = preview;
    ++m_shown;
    if (preview.duration > 0) {
        const QSignalBlocker blocker(m_slider);
        // A duration of 12.34 s gives a maximum of floor(123.4) = 123 tenths.
        m_slider->setRange(0, static_cast<int>(std::floor(preview.duration * 10)));
        if (!m_momentChosen)
            m_slider->setValue(static_cast<int>(std::lround(preview.at * 10)));
    }
    updateTimeLabel();
    // Stops any trial loop, because refitPictures skips the edited label while a loop is playing
    // and the new still would stay hidden.
    stopLoop();
    showPicture(m_edited, preview.edited, m_editedPixmap);
    if (preview.edited.isEmpty())
        m_edited->setText(preview.cutAway ? tr("剪去的部分") : tr("无法预览"));
    // If there is a problem and no original frame, the previous source picture stays on screen.
    if (!preview.original.isEmpty() || preview.problem.isEmpty())
        showPicture(m_source, preview.original, m_sourcePixmap);
    // A subtitle character no font has is named, as the run's start names it.
    if (preview.problem.isEmpty())
        setNote(preview.warning, !preview.warning.isEmpty());
    else
        setNote(displayReason(preview.problem), true);
    Q_EMIT previewShown();
}

void ClipPreviewArea::showPicture(QLabel *label, const QString &file, QPixmap &kept) {
    // The pixmap is cleared before loading, so an empty name or a failed load leaves it null and
    // refitPictures skips it.
    kept = QPixmap();
    if (!file.isEmpty())
        kept.load(file);
    label->clear();
    refitPictures();
}

void ClipPreviewArea::refitPictures() {
    const qreal ratio = devicePixelRatioF();
    if (m_loop)
        m_loop->setScaledSize(m_loopSize.scaled(m_edited->contentsRect().size(), Qt::KeepAspectRatio));
    for (const auto &[label, pixmap] :
         {std::pair{m_edited, &m_editedPixmap}, std::pair{m_source, &m_sourcePixmap}}) {
        if (pixmap->isNull() || (label == m_edited && m_loop))
            continue;
        // The picture is scaled to physical pixels and then tagged with the ratio, so it fills the
        // label at full sharpness.
        QPixmap fitted = pixmap->scaled(label->contentsRect().size() * ratio, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(ratio);
        label->setPixmap(fitted);
    }
}

void ClipPreviewArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    refitPictures();
    // A picture made for a much smaller area is made again for this one.
    const QSize bound = pictureBound();
    // Only growth past 5/4 counts: after a 512 bound the width must exceed 640, and the next
    // rounded step is 704. A smaller area just scales down the picture it already has. m_lastBound
    // is invalid until the first request.
    if (!m_sourcePath.isEmpty() && m_lastBound.isValid() &&
        (bound.width() > m_lastBound.width() * 5 / 4 || bound.height() > m_lastBound.height() * 5 / 4))
        schedule();
}

void ClipPreviewArea::setNote(const QString &text, bool problem) {
    m_note->setText(text);
    m_note->setStyleSheet(problem ? QStringLiteral("color: #c0392b;") : QString());
    m_note->setVisible(!text.isEmpty());
}

void ClipPreviewArea::updateTimeLabel() {
    // A maximum of 0 means no duration is known yet.
    if (m_slider->maximum() <= 0) {
        m_time->clear();
        return;
    }
    const QString at = clockWithFraction(m_slider->value() / 10.0);
    const QString length = clockFromSeconds(m_slider->maximum() / 10);
    // The last character of the clock text is dropped. The length is in whole seconds: a maximum
    // of 123 gives 12.
    m_time->setText(at.left(at.size() - 1) + QStringLiteral(" / ") + length);
}

void ClipPreviewArea::playLoop(const QString &file) {
    stopLoop();
    // The size comes from QImageReader; if it is empty no movie is made and the still picture
    // stays.
    m_loopSize = QImageReader(file).size();
    if (m_loopSize.isEmpty())
        return;
    m_loop = new QMovie(file, QByteArray(), this);
    // CacheAll keeps the decoded frames for repeated loops.
    m_loop->setCacheMode(QMovie::CacheAll);
    m_edited->clear();
    m_edited->setMovie(m_loop);
    refitPictures();
    m_loop->start();
}

void ClipPreviewArea::stopLoop() {
    if (!m_loop)
        return;
    m_loop->stop();
    m_edited->clear();
    // The label is cleared before the movie is deleted, so it never holds the deleted movie;
    // refitPictures then puts the still back.
    delete m_loop;
    m_loop = nullptr;
    refitPictures();
}

void ClipPreviewArea::makeTrial() {
    stopLoop();
    // A second press while a trial is pending cancels it instead of starting another.
    if (m_trialPending != 0) {
        m_trialMaker->cancel();
        m_trialPending = 0;
        m_trial->setText(tr("试看 5 秒"));
        setNote(QString(), false);
        return;
    }
    if (m_sourcePath.isEmpty())
        return;
    ClipPreviewRequest request = baseRequest();
    request.at = m_momentChosen ? m_slider->value() / 10.0 : -1;
    request.trialSeconds = 5;
    // The trial is made at a 1280x720 bound for the player, while loopBound sizes the loop to the
    // preview area. It needs no source frame.
    request.bound = QSize(1280, 720);
    request.loopBound = pictureBound();
    request.sourceFrame = false;
    m_trialPending = m_trialMaker->request(request);
    m_trial->setText(tr("取消试看"));
    setNote(tr("正在生成 5 秒试看…"), false);
}

void ClipPreviewArea::onTrialFinished(quint64 id, const ClipPreview &preview) {
    if (id != m_trialPending)
        return;
    m_trialPending = 0;
    m_trial->setText(tr("试看 5 秒"));
    // With no problem text but no file, a generic message is shown.
    if (!preview.problem.isEmpty() || preview.edited.isEmpty()) {
        setNote(preview.problem.isEmpty() ? tr("无法生成试看。") : displayReason(preview.problem), true);
        return;
    }
    if (!preview.loop.isEmpty())
        playLoop(preview.loop);
    // Checking m_open first avoids calling an empty opener that a test may have set.
    const bool opened = m_open && m_open(QUrl::fromLocalFile(preview.edited));
    if (m_loop)
        setNote(opened ? tr("试看在上方循环播放，也已交给播放器打开。")
                       : tr("试看在上方循环播放（没有找到能播放视频的程序）。"),
                false);
    else
        setNote(opened ? tr("试看已交给播放器打开。") : tr("没有找到能播放视频的程序，无法播放试看。"),
                !opened);
}

} // namespace yz
