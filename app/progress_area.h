#pragma once

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace yz {

class ProgressMonitor;
class RunSummary;

/// The progress area shared by every job, outside the pages: the item bar 进度条2 with its
/// counter 透明标签5 ("<i> / <n>") and the percentage bar 进度条1 with its label 透明标签4
/// ("<N> %"). Hidden until a job shows it; the space it takes stays reserved, so the window
/// does not jump. The item bar shows the finished items plus the current item's fraction.
///
/// Once a run has ended, the same place says how it went ("完成 N 个，失败 M 个，已停止 K 个")
/// with a button that opens the output folder, until the next start.
class ProgressArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressArea)

public:
    /// Hands a folder to the desktop (default: openFolderOrShowPath).
    using FolderOpener = std::function<void(const QString &folder)>;

    explicit ProgressArea(QWidget *parent = nullptr);

    /// Lets a job's monitor drive the area; any number of monitors may be attached. While one
    /// job runs, the end of another does not hide its bars.
    void attach(ProgressMonitor *monitor);
    /// Shows the summary of each run of the job that `summary` follows.
    void attachSummary(RunSummary *summary);

    /// Shows the area for n items: "0 %", item 1 of n.
    void showFor(int items);
    /// Item i of n: 透明标签5 "i / n"; 进度条2 at i - 1 items plus the current percentage.
    void startItem(int item, int items);
    /// "<N> %" as computed; the bar stays within 0 to 100.
    void setPercent(int percent);
    /// Hides all four controls.
    void hideAll();

    /// "<job>：<text>" and the open button for `folder` (none when empty); shown at once when no
    /// run is under way, else when the last one ends.
    void showSummary(const QString &job, const QString &text, const QString &folder);
    void hideSummary();

    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

    /// Whether the four controls are shown (set by showFor and hideAll).
    bool isShown() const { return m_shown; }
    bool isSummaryShown() const { return m_summaryShown; }
    QString summaryFolder() const { return m_summaryFolder; }

    /// Units of 进度条2 per item: the bar moves with the current item's percentage.
    static constexpr int ItemSteps = 100;

    QProgressBar *const itemBar;      ///< 进度条2
    QLabel *const itemLabel;          ///< 透明标签5, form text "0 / 0"
    QProgressBar *const percentBar;   ///< 进度条1, range 0 to 100
    QLabel *const percentLabel;       ///< 透明标签4, form text "0 %"
    QLabel *const summaryLabel;       ///< runSummary: how the last run ended
    QPushButton *const summaryButton; ///< openOutputFolder: "打开输出文件夹"

private:
    void setControlsVisible(bool visible);
    void setItemRange(int items);
    void showItemBar();
    void setSummaryVisible(bool visible);

    bool m_shown = false;
    bool m_summaryShown = false;
    bool m_summaryPending = false;
    QString m_summaryFolder;
    QSet<const ProgressMonitor *> m_running;
    int m_item = 0;
    int m_items = 0;
    int m_percent = 0;
    FolderOpener m_openFolder;
};

} // namespace yz
