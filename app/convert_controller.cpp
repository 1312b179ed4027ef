#include "app/convert_controller.h"

#include "app/job_button.h"
#include "app/output_row.h"
#include "app/run_summary.h"
#include "jobs/convert/convert_checks.h"
#include "jobs/convert/convert_job.h"
#include "lists/video_list.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>

namespace yz {

ConvertController::ConvertController(const ConvertPageControls &controls, QObject *parent)
    : QObject(parent), m_controls(controls), m_job(new ConvertJob(controls.list, this)),
      m_button(new JobButton(
          controls.startButton, m_job, {tr("开始转换"), tr("停止转换")}, [this] { return start(); }, this)),
      m_summary(new RunSummary(m_job, tr("视频转换"), controls.list, this)) {
    m_button->setIcons(controls.startIcon, controls.stopIcon);
    m_showMessage = [button = controls.startButton](const QString &title, const QString &text) {
        QMessageBox::information(button->window(), title, text);
    };
}

ConvertController::~ConvertController() {
    shutDown();
}

ProgressMonitor *ConvertController::monitor() const {
    return m_job->monitor();
}

ConvertOptions ConvertController::pageOptions() const {
    ConvertOptions options;
    options.format = QStringLiteral("mp3");
    const QStringList formats = convertFormats();
    for (int i = 0; i < 6 && i < m_controls.formatRadios.size(); ++i) {
        if (m_controls.formatRadios.at(i)->isChecked()) {
            options.format = formats.at(i);
            break;
        }
    }
    options.beside = !(m_controls.intoRadio && m_controls.intoRadio->isChecked());
    options.folder = m_controls.folderEdit->text().trimmed();
    if (options.folder.isEmpty())
        options.folder = defaultOutputFolder();
    options.deleteSources = m_controls.deleteSources && m_controls.deleteSources->isChecked();
    return options;
}

bool ConvertController::start() {
    if (m_controls.list->itemCount() == 0) {
        m_showMessage(tr("友情提示："), tr("请先添加要转换的视频。"));
        return false;
    }
    ConvertOptions options = pageOptions();
    if (!options.beside) {
        options.folder = commitOutputFolder(m_controls.folderEdit, settingSections::Convert);
        writeSetting(settingKeys::convertSaveMode(), QStringLiteral("b"));
    } else {
        writeSetting(settingKeys::convertSaveMode(), QStringLiteral("a"));
    }
    if (const QString problem = convertStartProblem(options); !problem.isEmpty()) {
        m_showMessage(tr("友情提示："), problem);
        return false;
    }
    // Outputs beside their sources have no one folder: the summary takes the first output's.
    m_summary->setOutputFolder(options.beside ? QString() : options.folder);
    options.workers = sideBySideSetting();
    return m_job->start(options);
}

void ConvertController::shutDown() {
    m_button->shutDown();
}

} // namespace yz
