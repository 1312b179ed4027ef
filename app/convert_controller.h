#pragma once

#include "jobs/convert/convert_options.h"

#include <QIcon>
#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace yz {

class ConvertJob;
class JobButton;
class ProgressMonitor;
class RunLine;
class RunSummary;
class VideoList;

/// The controls of the conversion page the job needs, by their form names.
struct ConvertPageControls {
    VideoList *list = nullptr;
    QWidget *listView = nullptr;              ///< 超级列表框1: the page's run line goes under it
    QList<QAbstractButton *> formatRadios;    ///< 单选框1 … 单选框7: mp4 flv mov mkv ts wmv mp3
    QAbstractButton *besideRadio = nullptr;   ///< 单选框8 "保存在原视频相同位置"
    QAbstractButton *intoRadio = nullptr;     ///< 单选框9 "指定位置"
    QLineEdit *folderEdit = nullptr;          ///< 编辑框1
    QAbstractButton *deleteSources = nullptr; ///< 选择框1
    QAbstractButton *startButton = nullptr;   ///< 超级按钮13
    QIcon startIcon;
    QIcon stopIcon;
};

/// Wires the conversion job to its page: the start button starts the job and, while it
/// runs, stops it ("开始转换" / "停止转换" / "立即停止" / "正在停止"), with a pause beside it;
/// the start writes the page's settings and, when the sources are to be deleted, asks once
/// (unless told not to ask again). The page's run line shows the time left and how a run
/// ended, and retries the rows that were not made. The progress area is attached to
/// monitor() from outside.
class ConvertController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertController)

public:
    static constexpr const char *SettingsSection = "批量转换视频";

    explicit ConvertController(const ConvertPageControls &controls, QObject *parent = nullptr);
    ~ConvertController() override;

    ConvertJob *job() const { return m_job; }
    ProgressMonitor *monitor() const;
    /// Counts the items of each run and gives the rows their reasons.
    RunSummary *summary() const { return m_summary; }
    JobButton *button() const { return m_button; }
    RunLine *runLine() const { return m_runLine; }

    /// Asks before a run that deletes its sources; returns whether to go on and sets
    /// *dontAskAgain when the user ticked "不再提示" (default: a message box).
    using DeleteQuestion = std::function<bool(bool *dontAskAgain)>;
    void setDeleteQuestion(DeleteQuestion question) { m_askDelete = std::move(question); }

    /// Makes again the rows that were not made (failed, stopped, not started, added since).
    bool retryFailed();

    /// The options the page shows now: the first checked of 单选框1 to 单选框6 ("mp3" when
    /// none is), beside or into 编辑框1 (the default output folder when it is empty), and 选择框1.
    ConvertOptions pageOptions() const;

    /// For the window's destruction: stops the job, ends its running tool and waits for it.
    void shutDown();

    /// Shows a message with an OK button only ("友情提示：" and a check's problem).
    using MessageShower = std::function<void(const QString &title, const QString &text)>;
    /// Replaces the message box (tests).
    void setMessageShower(MessageShower shower) { m_showMessage = std::move(shower); }

private:
    /// The idle button's click: stores the page's choices and starts the job (over the rows
    /// `only` when given).
    bool start(const QList<quint64> &only = {});

    MessageShower m_showMessage;

    ConvertPageControls m_controls;
    ConvertJob *m_job;
    JobButton *m_button;
    RunSummary *m_summary;
    RunLine *m_runLine;
    DeleteQuestion m_askDelete;
};

} // namespace yz
