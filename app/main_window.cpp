#include "app/main_window.h"

#include "app/clip_controller.h"
#include "app/clip_options_panel.h"
#include "app/clip_page.h"
#include "app/clip_preview_area.h"
#include "app/clip_recipe_bar.h"
#include "app/convert_controller.h"
#include "app/convert_page.h"
#include "app/encoder_dialog.h"
#include "app/init_window.h"
#include "app/language_menu.h"
#include "app/list_commands.h"
#include "app/merge_controller.h"
#include "app/merge_counts.h"
#include "app/merge_page.h"
#include "app/pictures.h"
#include "app/progress_area.h"
#include "app/run_summary.h"
#include "app/theme.h"
#include "app/tool_provisioner.h"
#include "app/video_list_view.h"
#include "jobs/clip/clip_job.h"
#include "jobs/convert/convert_job.h"
#include "jobs/merge/merge_job.h"
#include "lists/video_list.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/settings_keys.h"
#include "tool/tool_runner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace yz {

namespace {

// Read when used, so that they follow the translator installed at start.
QString title() {
    return QCoreApplication::translate("yz::MainWindow", "砚舟视频剪辑工具");
}

QString noticeTitle() {
    return QCoreApplication::translate("yz::MainWindow", "友情提示：");
}

// Named in English as well while the interface is Chinese, for whoever cannot read it.
QString languageMenuTitle() {
    const QString title = QCoreApplication::translate("yz::MainWindow", "界面语言");
    return currentLanguage() == Language::English ? title : title + QStringLiteral(" (Language)");
}

QString homepageUrl() {
    return readSetting(settingKeys::homepage());
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_convertList(new VideoList(ListKind::Convert, this)),
      m_mergeFirstList(new VideoList(ListKind::Merge1, this)),
      m_mergeSecondList(new VideoList(ListKind::Merge2, this)),
      m_clipList(new VideoList(ListKind::Clip, this)) {
    // The settings file's folder comes first: everything below may read or write settings.
    ensureFolder(parentFolder(settingsPath()));

    setWindowTitle(title());
    setWindowIcon(appIcon());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(buildTopBar());

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("选择夹1"));
    m_pages->setDocumentMode(false);
    m_convertPage = new ConvertPage(m_convertList);
    m_mergePage = new MergePage(m_mergeFirstList, m_mergeSecondList);
    m_clipPage = new ClipPage(m_clipList);
    m_pages->addTab(m_convertPage, tr("视频转换"));
    m_pages->addTab(m_mergePage, tr("合并视频"));
    m_pages->addTab(m_clipPage, tr("剪辑视频"));
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < 3)
            m_pageButtons[index]->setChecked(true);
    });
    m_pageButtons[0]->setChecked(true);

    buildTray();

    m_convertPage->restore();
    m_mergePage->restore();
    m_clipPage->restore();
    wireListsAndJobs();
    fitMinimumSize();

    m_closeQuestion = [this] {
        return QMessageBox::question(this, noticeTitle(), closeQuestionText(),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    m_reopenQuestion = [this](Language language, bool listsHaveRows) {
        QMessageBox box(QMessageBox::Question, reopenTitle(language), reopenQuestion(language, listsHaveRows),
                        QMessageBox::NoButton, this);
        QPushButton *now = box.addButton(reopenNow(language), QMessageBox::AcceptRole);
        box.addButton(reopenLater(language), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == now;
    };

    m_provisioner = new ToolProvisioner(this);
    connect(m_provisioner, &ToolProvisioner::downloadStarted, this, [this] {
        m_initWindow = new InitWindow(toolPath(), this);
        m_initWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_initWindow->show();
    });
    connect(m_provisioner, &ToolProvisioner::finished, this, &MainWindow::onProvisioned);
    // Once the event loop runs, so that the window is up before the InitWindow covers it.
    QTimer::singleShot(0, m_provisioner, &ToolProvisioner::start);
}

MainWindow::~MainWindow() {
    // Workers waiting on a list call are released first, so none of them waits for this
    // thread while it takes the window down.
    for (VideoList *list : {m_convertList, m_mergeFirstList, m_mergeSecondList, m_clipList})
        list->shutDown();
    for (const ShutdownStep &step : m_shutdownSteps) {
        if (step.askToStop)
            step.askToStop();
    }
    // Ends exactly the tool processes this program started and refuses new ones, so a
    // worker blocked on a tool run returns at once.
    toolProcesses::shutDown();
    for (const ShutdownStep &step : m_shutdownSteps) {
        if (step.afterToolsEnded)
            step.afterToolsEnded();
    }
    // The views go before the lists they show.
    delete takeCentralWidget();
}

void MainWindow::wireListsAndJobs() {
    auto commandsFor = [this](const ListControls &c, std::function<void()> refresh) {
        auto *commands = new ListCommands(
            {c.view, c.addFiles, c.addFolder, c.selectAll, c.invertSelection, c.removeSelected, c.clear},
            std::move(refresh), this);
        // Scans and probes stop and are joined before the lists go away.
        addShutdownStep({}, [commands] { commands->shutDown(); });
        return commands;
    };

    // The merge job comes before the counters, which leave its button to it while it runs.
    m_mergeController = new MergeController(m_mergePage, m_progressArea, this);
    const MergeCountWidgets mergeCounts{m_mergeFirstList,
                                        m_mergeSecondList,
                                        m_mergePage->first.count,
                                        m_mergePage->second.count,
                                        m_mergePage->newVideosLabel,
                                        m_mergePage->mergeAllFirstBox,
                                        m_mergePage->mergeAllSecondBox,
                                        m_mergePage->startButton,
                                        m_mergeController->job()};
    connectMergeCounts(mergeCounts);
    const auto refreshMerge = [mergeCounts] { refreshMergeCounts(mergeCounts); };
    QLabel *clipCount = m_clipPage->list.count;
    const auto refreshClip = [this, clipCount] {
        refreshClipCount(m_clipList, clipCount, [this] {
            if (m_clipOptionsPanel)
                m_clipOptionsPanel->refreshClipOptions();
        });
    };

    QLabel *convertCount = m_convertPage->list.count;
    const auto refreshConvert = [this, convertCount] {
        convertCount->setText(countText(m_convertList->itemCount()));
    };
    m_listCommands[0] = commandsFor(m_convertPage->list, refreshConvert);
    // Rows come and go by other ways too (a second start hands its paths over, a row's menu).
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_convertList, signal, this, refreshConvert);
    connect(m_convertList, &QAbstractItemModel::modelReset, this, refreshConvert);
    m_listCommands[1] = commandsFor(m_mergePage->first, refreshMerge);
    m_listCommands[2] = commandsFor(m_mergePage->second, refreshMerge);
    m_listCommands[3] = commandsFor(m_clipPage->list, refreshClip);
    // While rows arrive only the counts grow; what may be started is decided once they are read.
    m_listCommands[0]->setCountShower(refreshConvert);
    m_listCommands[1]->setCountShower(refreshMerge);
    m_listCommands[2]->setCountShower(refreshMerge);
    m_listCommands[3]->setCountShower(
        [this, clipCount] { clipCount->setText(countText(m_clipList->itemCount())); });

    m_mergeDrag = new MergeListDrag(m_mergePage, this);
    m_mergeDrag->addList(m_mergePage->first.view);
    m_mergeDrag->addList(m_mergePage->second.view);

    ConvertPageControls convert;
    convert.list = m_convertList;
    convert.listView = m_convertPage->list.view;
    for (QRadioButton *radio : m_convertPage->formatRadios)
        convert.formatRadios.append(radio);
    convert.besideRadio = m_convertPage->besideSourceRadio;
    convert.intoRadio = m_convertPage->chosenFolderRadio;
    convert.folderEdit = m_convertPage->folderEdit;
    convert.deleteSources = m_convertPage->deleteSourcesBox;
    convert.startButton = m_convertPage->startButton;
    convert.startIcon = startIcon();
    convert.stopIcon = stopIcon();
    m_convertController = new ConvertController(convert, this);
    m_progressArea->attach(m_convertController->monitor());
    addShutdownStep([this] { m_convertController->job()->requestStop(); },
                    [this] { m_convertController->shutDown(); });

    // Merge job.
    addShutdownStep([this] { m_mergeController->job()->requestStop(); },
                    [this] { m_mergeController->shutDown(); });

    // Clip options.
    m_clipOptionsPanel =
        ClipOptionsPanel::placeInto(m_clipPage->optionsArea, m_clipList, m_clipPage->startButton);
    m_clipOptionsPanel->loadClipOptions();
    m_clipOptionsPanel->fillFontList();
    addShutdownStep({}, [this] { m_clipOptionsPanel->saveClipOptions(); });
    // Recipes above the options; the preview beside the list.
    m_clipRecipes = new ClipRecipeBar(m_clipOptionsPanel, m_clipPage->optionsArea);
    if (auto *areaLayout = qobject_cast<QBoxLayout *>(m_clipPage->optionsArea->layout()))
        areaLayout->insertWidget(0, m_clipRecipes);
    m_clipPreview = ClipPreviewArea::placeInto(m_clipPage->previewBox, m_clipList, m_clipOptionsPanel);

    // Clip job.
    m_clipController = new ClipController(m_clipPage, m_clipOptionsPanel, m_clipList, this);
    m_progressArea->attach(m_clipController->monitor());
    addShutdownStep([this] { m_clipController->job()->requestStop(); },
                    [this] { m_clipController->shutDown(); });
}

// The window fits a 1024 x 600 screen and half of a wide one: below its full size the lists
// give way first and the clip options scroll. Its first size shows the clip page, the fullest,
// whole (every option row and the steps below them) where the screen has room for that.
void MainWindow::fitMinimumSize() {
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    QSize wanted = sizeHint().expandedTo(QSize(1100, 645));
    if (m_clipOptionsPanel) {
        constexpr int kPageFrame = 64; // window, tab page, step box and scroll area margins
        wanted.setWidth(std::max(wanted.width(), m_clipOptionsPanel->sizeHint().width() + kPageFrame));
    }
    if (const QScreen *shown = screen()) {
        const QSize room = shown->availableSize() - QSize(16, 40); // the window's frame and title
        wanted = wanted.boundedTo(room).expandedTo(minimumSize());
    }
    resize(wanted);
}

QWidget *MainWindow::buildTopBar() {
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    const QString captions[3] = {tr("批量转换视频"), tr("批量合并视频"), tr("批量剪辑视频")};
    const QIcon icons[3] = {convertPageIcon(), mergePageIcon(), clipPageIcon()};
    auto *group = new QButtonGroup(bar);
    group->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("超级按钮%1").arg(i + 1));
        button->setText(captions[i]);
        button->setIcon(icons[i]);
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setProperty(PageButtonProperty, true);
        button->setMinimumHeight(52);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button, i);
        layout->addWidget(button);
        m_pageButtons[i] = button;
        connect(button, &QToolButton::clicked, this, [this, i] { showPage(i); });
    }
    layout->addStretch(1);

    // How many videos the jobs make at once: one by default, at most one per processor. Read
    // by each job when it starts.
    auto *sideBySideLabel = new QLabel(tr("同时处理"), bar);
    auto *sideBySide = new QSpinBox(bar);
    sideBySide->setObjectName(QStringLiteral("同时处理"));
    sideBySide->setRange(1, BatchJob::maxWorkers());
    sideBySide->setValue(sideBySideSetting());
    sideBySide->setSuffix(tr(" 个"));
    sideBySide->setToolTip(tr("同时处理的视频个数（最多为处理器个数）"));
    sideBySideLabel->setBuddy(sideBySide);
    connect(sideBySide, &QSpinBox::valueChanged, this,
            [](int value) { writeSetting(settingKeys::sideBySide(), QString::number(value)); });
    layout->addWidget(sideBySideLabel);
    layout->addWidget(sideBySide);

    // The encoder, its speed and quality, for every job; read by each job when it starts.
    auto *encoding = new QToolButton(bar);
    encoding->setObjectName(QStringLiteral("编码设置按钮"));
    encoding->setText(tr("编码设置"));
    encoding->setToolTip(tr("编码器、编码速度和画质"));
    connect(encoding, &QToolButton::clicked, this, [this] {
        if (!m_encoderDialog)
            m_encoderDialog = new EncoderDialog(this);
        m_encoderDialog->show();
        m_encoderDialog->raise();
    });
    layout->addWidget(encoding);

    // The language button names the language in its own words, so that it is found by someone
    // who cannot read the interface's.
    m_languageMenu = new LanguageMenu(this);
    auto *language = new QToolButton(bar);
    language->setObjectName(QStringLiteral("界面语言"));
    language->setText(LanguageMenu::nameOf(currentLanguage()));
    language->setToolTip(languageMenuTitle());
    language->setMenu(m_languageMenu);
    language->setPopupMode(QToolButton::InstantPopup);
    language->setAutoRaise(true);
    // The arrow beside the name, not over its last letter.
    language->setStyleSheet(QStringLiteral("QToolButton { padding: 2px 16px 2px 4px; }"
                                           "QToolButton::menu-indicator { subcontrol-origin: padding;"
                                           " subcontrol-position: right center; right: 3px; }"));
    connect(m_languageMenu, &LanguageMenu::chosen, this, &MainWindow::chooseLanguage);
    layout->addWidget(language);

    m_progressArea = new ProgressArea(bar);
    layout->addWidget(m_progressArea);
    return bar;
}

void MainWindow::buildTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("菜单二"));
    m_trayMenu->addAction(tr("显示|隐藏"), this, &MainWindow::toggleShown);
    m_trayMenu->addAction(tr("软件官网"), this, [] { QDesktopServices::openUrl(QUrl(homepageUrl())); });
    m_trayMenu->addMenu(m_languageMenu)->setText(languageMenuTitle());
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(tr("退出软件"), this, &MainWindow::quitWithoutQuestion);

    // Many desktops have no tray; the program then simply has none.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(title());
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            toggleShown();
    });
    m_tray->show();
}

QToolButton *MainWindow::pageButton(int index) const {
    return index >= 0 && index < 3 ? m_pageButtons[index] : nullptr;
}

InitWindow *MainWindow::initWindow() const {
    return m_initWindow.data();
}

void MainWindow::showPage(int index) {
    if (index >= 0 && index < m_pages->count())
        m_pages->setCurrentIndex(index);
}

void MainWindow::toggleShown() {
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::quitWithoutQuestion() {
    m_quitting = true;
    // Leaves the event loop; main() then destroys the window, which ends the workers and the
    // tool processes like any other close.
    QCoreApplication::exit(0);
}

void MainWindow::addShutdownStep(std::function<void()> askToStop, std::function<void()> afterToolsEnded) {
    m_shutdownSteps.push_back({std::move(askToStop), std::move(afterToolsEnded)});
}

QStringList MainWindow::runningJobs() const {
    QStringList names;
    const auto add = [&names](const BatchJob *job, const QString &name) {
        if (job && job->state() != BatchJob::State::Idle)
            names.append(name);
    };
    add(m_convertController ? m_convertController->job() : nullptr, m_pages->tabText(0));
    add(m_mergeController ? m_mergeController->job() : nullptr, m_pages->tabText(1));
    add(m_clipController ? m_clipController->job() : nullptr, m_pages->tabText(2));
    return names;
}

QString MainWindow::closeQuestionText() const {
    const QStringList running = runningJobs();
    if (running.isEmpty())
        return tr("是否要退出软件？");
    // The tool's unfinished output is removed; what is done so far stays.
    return tr("“%1”正在进行，退出软件将停止它，当前正在处理的视频不会完成。\n是否要退出软件？")
        .arg(running.join(tr("”和“")));
}

void MainWindow::chooseLanguage(Language language) {
    m_languageMenu->showChecked(language);
    writeSetting(settingKeys::language(), languageCode(language));
    if (language == currentLanguage())
        return;
    if (!runningJobs().isEmpty()) {
        QMessageBox::information(this, reopenTitle(language), nextStartNote(language));
        return;
    }
    bool listsHaveRows = false;
    for (const VideoList *list : {m_convertList, m_mergeFirstList, m_mergeSecondList, m_clipList})
        listsHaveRows = listsHaveRows || list->itemCount() > 0;
    if (m_reopenQuestion && m_reopenQuestion(language, listsHaveRows)) {
        m_reopenRequested = true;
        quitWithoutQuestion();
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (m_quitting || !m_closeQuestion || m_closeQuestion()) {
        m_quitting = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::onProvisioned() {
    if (m_provisioner->outcome() != ToolProvisioner::Outcome::Failed)
        return;
    if (m_initWindow)
        m_initWindow->close();
    auto *box =
        new QMessageBox(QMessageBox::Warning, noticeTitle(), m_provisioner->failure(), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace yz
