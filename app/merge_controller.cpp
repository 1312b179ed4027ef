#include "app/merge_controller.h"

#include "app/job_button.h"
#include "app/merge_page.h"
#include "app/output_row.h"
#include "app/progress_area.h"
#include "app/run_summary.h"
#include "jobs/merge/merge_checks.h"
#include "jobs/merge/merge_job.h"
#include "lists/video_list.h"
#include "tool/language.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace yz {

namespace {

QStringList pathsOf(const VideoList *list) {
    QStringList paths;
    if (!list)
        return paths;
    for (int row = 0; row < list->itemCount(); ++row)
        paths.append(list->itemText(row, VideoList::PathColumn));
    return paths;
}

} // namespace

MergeController::MergeController(MergePage *page, ProgressArea *progress, QObject *parent)
    : QObject(parent), m_page(page), m_job(new MergeJob(this)),
      m_button(new JobButton(
          page->startButton, m_job, {tr("开始合并"), tr("停止合并")}, [this] { return start(); }, this)),
      m_summary(new RunSummary(m_job, tr("合并视频"), nullptr, this)) {
    if (progress) {
        progress->attach(m_job->monitor());
        progress->attachSummary(m_summary);
    }
    m_report = [this](const QString &text) {
        QMessageBox::information(m_page->window(), tr("友情提示："), text);
    };
    connect(m_job, &MergeJob::itemStarted, this,
            [this](int pair, const QString &, const QString &target) { m_targets.insert(pair, target); });
    connect(m_job, &MergeJob::itemFinished, this,
            [this](int pair, const QString &status, const QString &output, const QString &,
                   const ItemDetail &detail) {
                // Pairs a stop never reached are counted in the summary, not listed.
                if (!output.isEmpty() || status == QStringLiteral("未开始"))
                    return;
                const QString shownStatus = displayStatus(status);
                QString line = QFileInfo(m_targets.value(pair)).fileName() + tr("：");
                // A reason that says the status again ("不是视频文件或文件已损坏" after "不是视频文件")
                // stands alone; another follows the status.
                const QString reason = displayReason(detail.reason);
                if (reason.contains(shownStatus, Qt::CaseInsensitive))
                    line += reason;
                else if (!reason.isEmpty())
                    line += shownStatus + tr("（%1）").arg(reason);
                else
                    line += shownStatus;
                m_failures.append(line);
            });
    connect(m_job, &MergeJob::finished, this, &MergeController::onRunFinished);
}

MergeController::~MergeController() {
    shutDown();
}

ProgressMonitor *MergeController::monitor() const {
    return m_job->monitor();
}

MergeOptions MergeController::pageOptions() const {
    MergeOptions options;
    options.format = m_page->targetFormat();
    options.folder = m_page->folderEdit->text().trimmed();
    if (options.folder.isEmpty())
        options.folder = defaultOutputFolder();
    options.joinFirst = m_page->mergeAllFirstBox->isChecked();
    options.joinSecond = m_page->mergeAllSecondBox->isChecked();
    options.firstSources = pathsOf(m_page->first.list);
    options.secondSources = pathsOf(m_page->second.list);
    return options;
}

bool MergeController::start() {
    MergeOptions options = pageOptions();
    if (mergePairCount(options) == 0)
        return false;
    options.folder = m_page->outputRow->commit();
    if (const QString problem = mergeStartProblem(options); !problem.isEmpty()) {
        if (m_report)
            m_report(problem);
        return false;
    }
    m_targets.clear();
    m_failures.clear();
    m_summary->setOutputFolder(options.folder);
    options.workers = sideBySideSetting();
    return m_job->start(options);
}

void MergeController::onRunFinished() {
    if (m_failures.isEmpty() || !m_report)
        return;
    m_report(m_summary->text() + u'\n' + tr("以下新视频未能生成：\n") + m_failures.join(u'\n'));
}

void MergeController::shutDown() {
    m_button->shutDown();
}

} // namespace yz
