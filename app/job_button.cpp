#include "app/job_button.h"

#include "app/pictures.h"

#include <QAbstractButton>

namespace yz {

JobButton::JobButton(QAbstractButton *button, BatchJob *job, Captions captions, std::function<bool()> start,
                     QObject *parent)
    : QObject(parent), m_button(button), m_job(job), m_captions(std::move(captions)),
      m_start(std::move(start)), m_startIcon(startIcon()), m_stopIcon(stopIcon()) {
    connect(m_button, &QAbstractButton::clicked, this, &JobButton::onClicked);
    connect(m_job, &BatchJob::stateChanged, this, &JobButton::showState);
    // The page decides whether an idle button may be pressed before any run.
    m_button->setText(m_captions.start);
    m_button->setIcon(m_startIcon);
}

void JobButton::setIcons(const QIcon &start, const QIcon &stop) {
    m_startIcon = start;
    m_stopIcon = stop;
    m_button->setIcon(m_job->state() == BatchJob::State::Idle ? m_startIcon : m_stopIcon);
}

void JobButton::onClicked() {
    if (m_job->state() != BatchJob::State::Idle) {
        m_job->requestStop();
        return;
    }
    if (m_start)
        m_start();
}

// The caption follows the job's state, read when the change arrives: a queued change may
// be older than the state it announces.
void JobButton::showState() {
    switch (m_job->state()) {
    case BatchJob::State::Idle:
        m_button->setText(m_captions.start);
        m_button->setIcon(m_startIcon);
        m_button->setEnabled(true);
        break;
    case BatchJob::State::Running:
        m_button->setText(m_captions.stop);
        m_button->setIcon(m_stopIcon);
        m_button->setEnabled(true);
        break;
    case BatchJob::State::Stopping:
        m_button->setText(stoppingCaption());
        m_button->setIcon(m_stopIcon);
        m_button->setEnabled(false);
        break;
    }
    if (m_after)
        m_after();
}

void JobButton::shutDown() {
    if (m_job->state() != BatchJob::State::Idle)
        m_job->abortNow();
    m_job->wait();
}

} // namespace yz
