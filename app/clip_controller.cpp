#include "app/clip_controller.h"

#include "app/clip_options_panel.h"
#include "app/clip_page.h"
#include "app/form_widgets.h"
#include "app/job_button.h"
#include "app/output_row.h"
#include "app/run_summary.h"
#include "app/video_list_view.h"
#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_job.h"
#include "jobs/frame/start_checks.h"
#include "lists/video_list.h"
#include "tool/settings_keys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace yz {

ClipController::ClipController(ClipPage *page, ClipOptionsPanel *panel, VideoList *list, QObject *parent)
    : QObject(parent), m_page(page), m_panel(panel), m_list(list), m_job(new ClipJob(list, this)) {
    m_button = new JobButton(
        page->startButton, m_job, {tr("开始剪辑"), tr("停止剪辑")}, [this] { return startFromPage(); }, this);
    m_summary = new RunSummary(m_job, tr("剪辑视频"), list, this);
    // The page's last row is full: the line goes under the list, whose rows it speaks of.
    m_runLine = new RunLine(m_summary, page->list.view->parentWidget());
    placeBeside(page->list.view, m_runLine, true);
    m_runLine->followList(list);
    m_runLine->setRetry([list] { return int(rowsNotMade(list).size()); }, [this] { return retryFailed(); });
    m_showMessage = [page](const QString &title, const QString &text) {
        QMessageBox::information(page->window(), title, text, QMessageBox::Ok);
    };
    // The panel decides whether an idle job's button may be pressed; while a run goes the button
    // stops it, and no change of the list or the options may disable that.
    m_panel->setRunOwnsStart([job = m_job] { return job->state() != BatchJob::State::Idle; });
    m_button->setAfterStateShown([panel = m_panel] { panel->refreshClipOptions(); });
}

ClipController::~ClipController() {
    shutDown();
}

ProgressMonitor *ClipController::monitor() const {
    return m_job->monitor();
}

bool ClipController::retryFailed() {
    const QList<quint64> rows = rowsNotMade(m_list);
    return !rows.isEmpty() && startFromPage(rows);
}

bool ClipController::startFromPage(const QList<quint64> &only) {
    if (m_list->itemCount() == 0)
        return false;
    ClipOptions options = m_panel->options();
    if (options.subtitle && !options.subtitleText.isEmpty() && options.fontFile.isEmpty() &&
        !m_panel->fontListFilled()) {
        // The font list is read at start-up; an empty one is not yet "no fonts".
        m_showMessage(tr("友情提示："), tr("字体列表还在读取中，请稍候再开始剪辑！"));
        return false;
    }
    const ClipStartCheck check = checkClipStart(options);
    if (check.fontSizeReset)
        m_panel->fontSizeCombo()->setCurrentText(options.fontSize);
    // Every problem of this start in one message, the page's own and the files' and folders'
    // alike, so that one click shows all that stands in the way. The folder is made only
    // once nothing does.
    options.folder = m_page->outputRow->folder().trimmed();
    options.format = m_page->targetFormat();
    QStringList problems;
    for (const QString &found : {check.message, clipStartProblem(options)})
        if (!found.isEmpty())
            problems << found;
    if (!problems.isEmpty()) {
        m_showMessage(tr("友情提示："), startChecks::joined(problems));
        if (check.focus == ClipStartCheck::Focus::SubtitleText)
            m_panel->subtitleTextEdit()->setFocus();
        return false;
    }
    // Characters no font can draw are left out; the run goes on after the user has read which.
    if (!check.warning.isEmpty())
        m_showMessage(tr("友情提示："), check.warning);
    options.folder = m_page->outputRow->commit();
    m_summary->setOutputFolder(options.folder);
    options.workers = sideBySideSetting();
    options.encoding = encoderSettingsFromFile();
    return m_job->start(options, only);
}

void ClipController::shutDown() {
    m_button->shutDown();
}

} // namespace yz
