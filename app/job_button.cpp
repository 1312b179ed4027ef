/*
 * Ties a page's button to a BatchJob. Clicks are dispatched by the job's current state: Idle calls
 * the page's start function, Running asks for a stop, and Stopping aborts at once. The job's
 * stateChanged and pausedChanged signals both lead to showState. showState rewrites the caption,
 * picture, enabled flag and tooltip from the job's state, decides whether the sibling pause button
 * is shown, and then calls the page's hook. The pause button is created in the main button's
 * parent widget and toggles between pause and resume.
 */
#include "app/job_button.h"

#include "app/form_widgets.h"
#include "app/pictures.h"

#include <QAbstractButton>
#include <QPushButton>

namespace yz {

JobButton::JobButton(QAbstractButton *button, BatchJob *job, Captions captions, std::function<bool()> start,
                     QObject *parent)
    : QObject(parent), m_button(button), m_pauseButton(new QPushButton(tr("暂停"), button->parentWidget())),
      m_job(job), m_captions(std::move(captions)), m_start(std::move(start)), m_startIcon(startIcon()),
      m_stopIcon(stopIcon()) {
    connect(m_button, &QAbstractButton::clicked, this, &JobButton::onClicked);
    connect(m_job, &BatchJob::stateChanged, this, &JobButton::showState);
    connect(m_job, &BatchJob::pausedChanged, this, &JobButton::showState);
    // The page decides whether an idle button may be pressed before any run.
    m_button->setText(m_captions.start);
    m_button->setIcon(m_startIcon);

    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    m_pauseButton->setAutoDefault(false);
    // Matches the pause button's height to the main button's size hint so the two sit level in
    // their row.
    m_pauseButton->setMinimumHeight(m_button->sizeHint().height());
    m_pauseButton->setToolTip(tr("暂停正在处理的视频，腾出处理器；“继续”从暂停处接着做"));
    m_pauseButton->hide();
    placeBeside(m_button, m_pauseButton);
    connect(m_pauseButton, &QPushButton::clicked, this, [this] {
        if (m_job->paused())
            m_job->resume();
        else
            m_job->pause();
    });
}

void JobButton::setIcons(const QIcon &start, const QIcon &stop) {
    m_startIcon = start;
    m_stopIcon = stop;
    // Only Idle shows the start picture; Running and Stopping both show the stop picture.
    m_button->setIcon(m_job->state() == BatchJob::State::Idle ? m_startIcon : m_stopIcon);
}

void JobButton::onClicked() {
    switch (m_job->state()) {
    case BatchJob::State::Idle:
        // The bool returned by the start function is ignored here. The caption changes only when
        // the job itself reports a new state.
        if (m_start)
            m_start();
        break;
    case BatchJob::State::Running:
        m_job->requestStop();
        break;
    case BatchJob::State::Stopping:
        // The second click: the items under way end now, their unfinished outputs removed.
        m_job->abortNow();
        break;
    }
}

// The caption follows the job's state, read when the change arrives: a queued change may
// be older than the state it announces.
void JobButton::showState() {
    const BatchJob::State state = m_job->state();
    switch (state) {
    case BatchJob::State::Idle:
        m_button->setText(m_captions.start);
        m_button->setIcon(m_startIcon);
        m_button->setEnabled(true);
        m_button->setToolTip(QString());
        break;
    case BatchJob::State::Running:
        m_button->setText(m_captions.stop);
        m_button->setIcon(m_stopIcon);
        m_button->setEnabled(true);
        m_button->setToolTip(tr("处理完正在处理的视频后停止"));
        break;
    case BatchJob::State::Stopping: {
        // Splits Stopping in two. Before abortNow, the button offers an immediate stop and stays
        // enabled. After abortNow, it shows the stopping caption, disabled, so there is no third
        // click.
        const bool ending = m_job->abortRequested();
        m_button->setText(ending ? tr("正在停止") : tr("立即停止"));
        m_button->setIcon(m_stopIcon);
        m_button->setEnabled(!ending);
        m_button->setToolTip(ending ? QString() : tr("立即结束正在处理的视频，删除未完成的输出"));
        break;
    }
    }
    // For example, Running or Stopping without an abort keeps the pause button visible where
    // canPause holds. Idle, or any abort request, hides it.
    const bool pausable = BatchJob::canPause() && state != BatchJob::State::Idle && !m_job->abortRequested();
    m_pauseButton->setVisible(pausable);
    m_pauseButton->setText(m_job->paused() ? tr("继续") : tr("暂停"));
    // Runs last, so a page's own enabling rule overrides what was set above.
    if (m_after)
        m_after();
}

void JobButton::shutDown() {
    if (m_job->state() != BatchJob::State::Idle)
        m_job->abortNow();
    // wait runs even when the job is already idle; abortNow is called only for a running or
    // stopping job.
    m_job->wait();
}

} // namespace yz
