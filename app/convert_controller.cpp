#include "app/convert_controller.h"

#include "app/form_widgets.h"
#include "app/job_button.h"
#include "app/output_row.h"
#include "app/run_summary.h"
#include "jobs/convert/convert_checks.h"
#include "jobs/convert/convert_job.h"
#include "lists/video_list.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace yz {

ConvertController::ConvertController(const ConvertPageControls &controls, QObject *parent)
    : QObject(parent), m_controls(controls), m_job(new ConvertJob(controls.list, this)),
      m_button(new JobButton(
          controls.startButton, m_job, {tr("开始转换"), tr("停止转换")}, [this] { return start(); }, this)),
      m_summary(new RunSummary(m_job, tr("视频转换"), controls.list, this)),
      m_runLine(new RunLine(m_summary, controls.listView ? controls.listView->parentWidget()
                                                         : controls.startButton->parentWidget())) {
    m_button->setIcons(controls.startIcon, controls.stopIcon);
    m_showMessage = [button = controls.startButton](const QString &title, const QString &text) {
        QMessageBox::information(button->window(), title, text);
    };
    // Under the list whose rows it speaks of, where it has the page's width.
    if (!controls.listView || !placeBeside(controls.listView, m_runLine, true))
        placeBeside(m_button->pauseButton(), m_runLine);
    m_runLine->followList(controls.list);
    m_runLine->setRetry([list = controls.list] { return int(rowsNotMade(list).size()); },
                        [this] { return retryFailed(); });
    m_askDelete = [this](bool *dontAskAgain) {
        QMessageBox box(QMessageBox::Question, tr("友情提示："),
                        tr("转换成功后将删除原视频文件，删除后的文件不能恢复。\n是否开始转换？"),
                        QMessageBox::Yes | QMessageBox::No, m_controls.startButton->window());
        auto *dontAsk = new QCheckBox(tr("不再提示"), &box);
        box.setCheckBox(dontAsk);
        box.setDefaultButton(QMessageBox::No);
        const bool yes = box.exec() == QMessageBox::Yes;
        *dontAskAgain = dontAsk->isChecked();
        return yes;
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

bool ConvertController::retryFailed() {
    const QList<quint64> rows = rowsNotMade(m_controls.list);
    return !rows.isEmpty() && start(rows);
}

bool ConvertController::start(const QList<quint64> &only) {
    if (m_controls.list->itemCount() == 0) {
        m_showMessage(tr("友情提示："), tr("请先添加要转换的视频。"));
        return false;
    }
    // Checked and asked first: a start that does not go ahead makes no folder and keeps the
    // settings as they were.
    ConvertOptions options = pageOptions();
    if (const QString problem = convertStartProblem(options); !problem.isEmpty()) {
        m_showMessage(tr("友情提示："), problem);
        return false;
    }
    // Deleting cannot be undone: the run asks once first, unless told not to ask again.
    if (options.deleteSources && !options.dryRun &&
        readSetting(settingKeys::convertDeleteUnasked()) != QLatin1String("1") && m_askDelete) {
        bool dontAskAgain = false;
        if (!m_askDelete(&dontAskAgain))
            return false;
        if (dontAskAgain)
            writeSetting(settingKeys::convertDeleteUnasked(), QStringLiteral("1"));
    }
    if (!options.beside)
        options.folder = commitOutputFolder(m_controls.folderEdit, settingSections::Convert);
    writeSetting(settingKeys::convertSaveMode(), options.beside ? QStringLiteral("a") : QStringLiteral("b"));
    // Outputs beside their sources have no one folder: the summary takes the first output's.
    m_summary->setOutputFolder(options.beside ? QString() : options.folder);
    options.workers = sideBySideSetting();
    options.encoding = encoderSettingsFromFile();
    return m_job->start(options, only);
}

void ConvertController::shutDown() {
    m_button->shutDown();
}

} // namespace yz
