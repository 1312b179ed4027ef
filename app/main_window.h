#pragma once

#include "tool/language.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QToolButton;

namespace yz {

class ClipController;
class LanguageMenu;
class ClipOptionsPanel;
class ClipPage;
class ClipPreviewArea;
class ClipRecipeBar;
class ConvertController;
class ListCommands;
class MergeListDrag;
class ConvertPage;
class EncoderDialog;
class InitWindow;
class MergeController;
class MergePage;
class ProgressArea;
class ToolProvisioner;
class VideoList;

/// The main window "砚舟视频剪辑工具": the three page buttons 超级按钮1-3 above the tab
/// control 选择夹1 with the pages "视频转换", "合并视频" and "剪辑视频", and the shared
/// progress area. Owns the four video lists. On creation it restores the output rows, puts up
/// the tray icon (where the desktop has a tray) and starts provisioning the tool; closing asks
/// first; destruction stops the workers and ends the tool processes this program started.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    ConvertPage *convertPage() const { return m_convertPage; }
    MergePage *mergePage() const { return m_mergePage; }
    ClipPage *clipPage() const { return m_clipPage; }
    /// The clip options in the clip page's options area.
    ClipOptionsPanel *clipOptionsPanel() const { return m_clipOptionsPanel; }
    ClipController *clipController() const { return m_clipController; }
    /// The clip page's preview and its recipes.
    ClipPreviewArea *clipPreviewArea() const { return m_clipPreview; }
    ClipRecipeBar *clipRecipeBar() const { return m_clipRecipes; }
    ProgressArea *progressArea() const { return m_progressArea; }
    /// 编码设置, once it has been opened; nullptr before.
    EncoderDialog *encoderDialog() const { return m_encoderDialog; }
    ConvertController *convertController() const { return m_convertController; }
    MergeController *mergeController() const { return m_mergeController; }
    /// The commands of a list: 0 conversion, 1 and 2 merge, 3 clip.
    ListCommands *listCommands(int list) const { return m_listCommands[list]; }
    /// 选择夹1.
    QTabWidget *pages() const { return m_pages; }
    /// 超级按钮1-3 by page index.
    QToolButton *pageButton(int index) const;

    VideoList *convertList() const { return m_convertList; }
    VideoList *mergeFirstList() const { return m_mergeFirstList; }
    VideoList *mergeSecondList() const { return m_mergeSecondList; }
    VideoList *clipList() const { return m_clipList; }

    ToolProvisioner *provisioner() const { return m_provisioner; }
    /// The initialisation window while it is up, else nullptr.
    InitWindow *initWindow() const;
    /// nullptr on a desktop without a tray.
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    /// The tray menu 菜单二: "显示|隐藏", "软件官网", the language menu, separator, "退出软件".
    QMenu *trayMenu() const { return m_trayMenu; }
    /// The interface languages, behind the top bar's language button and in the tray menu.
    LanguageMenu *languageMenu() const { return m_languageMenu; }

    /// Makes page 0, 1 or 2 current; nothing else changes.
    void showPage(int index);
    /// Shows a hidden window, hides a shown one (tray click, "显示|隐藏").
    void toggleShown();
    /// "退出软件": ends the program without the close question.
    void quitWithoutQuestion();

    /// The smallest the window may be: it fits a 1024 x 600 screen with its task bar and a
    /// half-screen tile.
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 540;

    /// Registers a job's part in taking the window down. At destruction, after the lists have
    /// released their waiting callers, every `askToStop` runs in registration order; then
    /// the tool processes this program started are ended; then every `afterToolsEnded` runs
    /// in order (join the worker, save options). Neither may wait for a tool run to finish.
    void addShutdownStep(std::function<void()> askToStop, std::function<void()> afterToolsEnded = {});

    /// The jobs that run now, by their page names ("视频转换", "合并视频", "剪辑视频").
    QStringList runningJobs() const;
    /// The close question's text: "是否要退出软件？", naming first the jobs that run and saying
    /// that closing stops them.
    QString closeQuestionText() const;

    /// The close question; returns whether to close. Default: closeQuestionText() with Yes and No.
    void setCloseQuestion(std::function<bool()> question) { m_closeQuestion = std::move(question); }

    /// A language chosen in the language menu: remembered in the settings; when it is not the
    /// interface's, the window offers to open again in it (not while a job runs).
    void chooseLanguage(Language language);
    /// The offer to open again in the chosen language; returns whether to. Default: a box with
    /// reopenQuestion() and its two answers.
    void setReopenQuestion(std::function<bool(Language, bool listsHaveRows)> question) {
        m_reopenQuestion = std::move(question);
    }
    /// Whether the user asked to open the window again (in another language); main() starts
    /// the program again once this one has let go of its window.
    bool reopenRequested() const { return m_reopenRequested; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildTopBar();
    void buildTray();
    void onProvisioned();
    void wireListsAndJobs();
    void fitMinimumSize();

    VideoList *m_convertList;
    VideoList *m_mergeFirstList;
    VideoList *m_mergeSecondList;
    VideoList *m_clipList;

    QTabWidget *m_pages = nullptr;
    QToolButton *m_pageButtons[3] = {};
    ConvertPage *m_convertPage = nullptr;
    MergePage *m_mergePage = nullptr;
    ClipPage *m_clipPage = nullptr;
    ClipOptionsPanel *m_clipOptionsPanel = nullptr;
    ClipController *m_clipController = nullptr;
    ClipPreviewArea *m_clipPreview = nullptr;
    ClipRecipeBar *m_clipRecipes = nullptr;
    ProgressArea *m_progressArea = nullptr;
    EncoderDialog *m_encoderDialog = nullptr; // made the first time it is opened
    ListCommands *m_listCommands[4] = {};
    MergeListDrag *m_mergeDrag = nullptr;
    ConvertController *m_convertController = nullptr;
    MergeController *m_mergeController = nullptr;

    QMenu *m_trayMenu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    ToolProvisioner *m_provisioner = nullptr;
    QPointer<InitWindow> m_initWindow;

    struct ShutdownStep {
        std::function<void()> askToStop;
        std::function<void()> afterToolsEnded;
    };
    std::vector<ShutdownStep> m_shutdownSteps;
    std::function<bool()> m_closeQuestion;
    bool m_quitting = false;
    LanguageMenu *m_languageMenu = nullptr;
    std::function<bool(Language, bool)> m_reopenQuestion;
    bool m_reopenRequested = false;
};

} // namespace yz
