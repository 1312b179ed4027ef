#pragma once

#include "jobs/frame/batch_job.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace yz {

/// A page's start/stop button, following its job's state (never its own caption): Idle shows
/// the start caption and picture, Running the stop caption and picture, Stopping "立即停止"
/// (a second click ends the items under way at once), and once that was asked "正在停止",
/// disabled. A click while the job is idle calls the page's start function (which checks the
/// page, takes its options and starts the job); a click while it runs asks the job to stop
/// after its current items.
///
/// Beside it, a pause button ("暂停" / "继续") shows while a run goes on, where the system can
/// suspend the tools.
class JobButton final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobButton)

public:
    struct Captions {
        QString start; ///< "开始转换", "开始合并", "开始剪辑"
        QString stop;  ///< "停止转换", "停止合并", "停止剪辑"
    };

    /// `start` runs on the click of an idle job; it returns whether a run was started.
    JobButton(QAbstractButton *button, BatchJob *job, Captions captions, std::function<bool()> start,
              QObject *parent = nullptr);

    /// The pictures shown while idle and while running (default: the program's start and
    /// stop pictures).
    void setIcons(const QIcon &start, const QIcon &stop);

    QAbstractButton *button() const { return m_button; }
    /// "暂停" / "继续" (objectName pauseButton).
    QPushButton *pauseButton() const { return m_pauseButton; }
    BatchJob *job() const { return m_job; }
    bool jobIdle() const { return m_job->state() == BatchJob::State::Idle; }

    /// Called after every change of state has been shown (a page re-applies its own enabling
    /// rule here).
    void setAfterStateShown(std::function<void()> after) { m_after = std::move(after); }

    /// For the window's destruction: stops the job, ends its running tool and waits for it.
    void shutDown();

    static QString stoppingCaption() { return QStringLiteral("正在停止"); }
    static QString stopNowCaption() { return QStringLiteral("立即停止"); }

private:
    void onClicked();
    void showState();

    QAbstractButton *const m_button;
    QPushButton *const m_pauseButton;
    BatchJob *const m_job;
    const Captions m_captions;
    const std::function<bool()> m_start;
    std::function<void()> m_after;
    QIcon m_startIcon;
    QIcon m_stopIcon;
};

} // namespace yz
