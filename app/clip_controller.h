#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace yz {

class ClipJob;
class ClipOptionsPanel;
class ClipPage;
class JobButton;
class ProgressMonitor;
class RunLine;
class RunSummary;
class VideoList;

/// Wires the clip job to its page: "开始剪辑" (超级按钮37) follows the job's state through a
/// JobButton ("开始剪辑" / "停止剪辑" / "立即停止" / "正在停止", a pause beside it), and the
/// page's run line shows the time left and how a run ended and retries the rows not made. A click on an idle
/// job takes the options the panel shows, checks them (a failed check is answered with a message titled
/// "友情提示：" and starts nothing), makes the output folder and starts the job with the
/// page's format. The progress area is attached to monitor() from outside.
class ClipController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipController)

public:
    /// Shows a message with an OK button only.
    using MessageShower = std::function<void(const QString &title, const QString &text)>;

    ClipController(ClipPage *page, ClipOptionsPanel *panel, VideoList *list, QObject *parent = nullptr);
    ~ClipController() override;

    ClipJob *job() const { return m_job; }
    ProgressMonitor *monitor() const;
    JobButton *button() const { return m_button; }
    /// Counts the items of each run and gives the rows their reasons.
    RunSummary *summary() const { return m_summary; }
    RunLine *runLine() const { return m_runLine; }

    /// Replaces the message box (tests).
    void setMessageShower(MessageShower shower) { m_showMessage = std::move(shower); }

    /// The click on an idle job (over the rows `only` when given). Returns whether a run was
    /// started.
    bool startFromPage(const QList<quint64> &only = {});
    /// Makes again the rows that were not made (failed, stopped, not started, added since).
    bool retryFailed();

    /// For the window's destruction: stops the job, ends its running tool and waits for it.
    void shutDown();

private:
    ClipPage *const m_page;
    ClipOptionsPanel *const m_panel;
    VideoList *const m_list;
    ClipJob *const m_job;
    JobButton *m_button = nullptr;
    RunSummary *m_summary = nullptr;
    RunLine *m_runLine = nullptr;
    MessageShower m_showMessage;
};

} // namespace yz
