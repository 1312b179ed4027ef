/*
 * Drives one video list from its buttons and its view's signals. Every adding command goes through
 * ListFiller, which returns a batch number. A nonzero number is kept in a file set or a folder
 * set, and the list counts as busy while either set is non-empty. When batchFinished arrives, the
 * batch is dropped from its set and the button is re-enabled once its set is empty. The done note
 * then shows when nothing is outstanding, the counts refresh and addingFinished is emitted. The
 * duplicate and skipped tallies reset only when a command starts while idle. The note hides after
 * eight seconds.
 */
#include "app/list_commands.h"

#include "app/form_widgets.h"
#include "app/video_list_view.h"
#include "lists/folder_scan.h"
#include "lists/list_filler.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/settings_keys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace yz {

namespace {

// The one settings section used for every read and write of remembered folders in this file.
const QString &settingsSection = settingSections::Lists;

QStringList nativePaths(const QStringList &paths) {
    QStringList out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out.append(QDir::toNativeSeparators(path));
    return out;
}

// The remembered folder of a list: the conversion list's defaults to the default output
// folder, the other three default to whatever the conversion list's reads.
QString readLastOpenFolder(ListKind kind) {
    const SettingsFile settings = SettingsFile::standard();
    // For example, with nothing stored, the conversion list gets the default output folder in
    // native form. The merge list, with nothing stored, gets whatever the conversion list read.
    const QString first = settings.read(settingsSection, ListCommands::settingsKey(ListKind::Convert),
                                        QDir::toNativeSeparators(defaultOutputFolder()));
    if (kind == ListKind::Convert)
        return first;
    return settings.read(settingsSection, ListCommands::settingsKey(kind), first);
}

} // namespace

ListCommands::ListCommands(const ListCommandWidgets &widgets, std::function<void()> refreshCounts,
                           QObject *parent)
    : QObject(parent), m_view(widgets.view), m_list(widgets.view->list()), m_widgets(widgets),
      m_refreshCounts(std::move(refreshCounts)),
      m_filler(new ListFiller(m_list, m_list->durationColumn() >= 0, this)),
      m_chooseFiles(
          [](QWidget *parentWidget, const QString &title, const QString &filter, const QString &folder) {
              // The filter's name stands alone: its patterns make a very long line.
              return QFileDialog::getOpenFileNames(parentWidget, title, folder, filter, nullptr,
                                                   QFileDialog::HideNameFilterDetails);
          }),
      m_chooseFolder([](QWidget *parentWidget, const QString &title) {
          // The folder dialog opens with no start folder; only the file dialog uses
          // m_lastOpenFolder.
          return QFileDialog::getExistingDirectory(parentWidget, title, QString(), QFileDialog::ShowDirsOnly);
      }),
      m_lastOpenFolder(readLastOpenFolder(m_list->kind())) {
    const auto wire = [this](QAbstractButton *button, void (ListCommands::*command)()) {
        // Null buttons are skipped, so a page may leave out any of them.
        if (button)
            connect(button, &QAbstractButton::clicked, this, command);
    };
    wire(widgets.addFiles, &ListCommands::addFiles);
    wire(widgets.addFolder, &ListCommands::addFolder);
    wire(widgets.selectAll, &ListCommands::selectAll);
    wire(widgets.invertSelection, &ListCommands::invertSelection);
    wire(widgets.removeSelected, &ListCommands::removeSelected);
    wire(widgets.clear, &ListCommands::clearList);
    connect(widgets.view, &VideoListView::removeSelectedRequested, this, &ListCommands::removeSelected);
    connect(widgets.view, &VideoListView::clearRequested, this, &ListCommands::clearList);
    connect(widgets.view, &VideoListView::filesDropped, this, &ListCommands::addDropped);
    connect(m_filler, &ListFiller::batchFinished, this, &ListCommands::onBatchFinished);
    connect(m_filler, &ListFiller::progressed, this, &ListCommands::onProgressed);
    connect(m_filler, &ListFiller::duplicatesSkipped, this, [this](int count) {
        m_duplicates += count;
        // Duplicates reported while nothing is outstanding show the note at once. Otherwise the
        // note waits for the last batch to end.
        if (!isBusy())
            showDoneNote();
    });
    // The batch number is ignored: skips from every scan add up until the next idle start.
    connect(m_filler, &ListFiller::scanSkipped, this, [this](quint64, int count) { m_skipped += count; });

    // The note sits in the list's button row, after the buttons, where it covers no row.
    m_readingNote = new QLabel(widgets.view->parentWidget());
    m_readingNote->setObjectName(QStringLiteral("readingNote"));
    m_readingNote->hide();
    // The note goes to the view's viewport, over the cells, when there is no clear button or
    // placeBeside returns false.
    if (!widgets.clear || !placeBeside(widgets.clear, m_readingNote, true))
        m_readingNote->setParent(widgets.view->viewport());
    // What the additions passed over stays up long enough to be read, then goes.
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(8000);
    connect(m_noteTimer, &QTimer::timeout, m_readingNote, &QLabel::hide);
}

QString ListCommands::readingText(bool probes, int read, int found) {
    // For example, readingText(true, 37, 200) reads "正在读取 37/200". Without probes, only the count
    // found is shown.
    return probes ? tr("正在读取 %1/%2").arg(read).arg(found) : tr("正在添加，已找到 %1 个").arg(found);
}

QString ListCommands::skippedText(int skipped) {
    // %n selects the plural form for the skipped count.
    return tr("跳过 %n 个非视频文件", nullptr, skipped);
}

void ListCommands::onProgressed(int read, int found) {
    // Ignores progress once no batch is outstanding, such as a late signal after shutDown cleared
    // the sets, and ignores progress before anything is found.
    if (!isBusy() || found == 0)
        return;
    // The timer stops so the hide timeout cannot blank a note that is still reporting progress.
    m_noteTimer->stop();
    m_readingNote->setText(readingText(m_list->durationColumn() >= 0, read, found));
    m_readingNote->show();
    if (m_showCount)
        m_showCount();
}

void ListCommands::startAdding() {
    // A command that starts during another one keeps the running tallies, so the final note covers
    // both.
    if (isBusy())
        return;
    m_duplicates = 0;
    m_skipped = 0;
    m_noteTimer->stop();
    m_readingNote->hide();
}

// What the last additions passed over: files of other kinds a folder scan met, and files the
// list held already.
void ListCommands::showDoneNote() {
    QStringList pieces;
    if (m_skipped > 0)
        pieces << skippedText(m_skipped);
    if (const QString duplicates = duplicatesText(m_duplicates); !duplicates.isEmpty())
        pieces << duplicates;
    // The pieces are joined with two spaces. An empty result hides the note and stops the timer.
    m_readingNote->setText(pieces.join(QStringLiteral("  ")));
    m_readingNote->setVisible(!pieces.isEmpty());
    if (pieces.isEmpty())
        m_noteTimer->stop();
    else
        m_noteTimer->start();
}

ListCommands::~ListCommands() {
    // Stops the filler's scans and probes before the members go away.
    shutDown();
}

QString ListCommands::fileDialogTitle(ListKind kind) {
    // The facts' strings serve as source text under the "yz::ListKind" context, so the titles
    // follow the installed translation.
    return QCoreApplication::translate("yz::ListKind",
                                       listKindFacts(kind).fileDialogTitle.toUtf8().constData());
}

QString ListCommands::folderDialogTitle(ListKind kind) {
    return QCoreApplication::translate("yz::ListKind",
                                       listKindFacts(kind).folderDialogTitle.toUtf8().constData());
}

QString ListCommands::settingsKey(ListKind kind) {
    return settingKeys::listOpenFolder(listKindFacts(kind).number, QString()).key;
}

QString ListCommands::fileFilter() {
    // Both cases: some desktops' dialogs match patterns case-sensitively, and cameras
    // write .MP4 and .MOV.
    QStringList patterns;
    // Lowercase patterns come first, then uppercase. For example, ".mp4" gives "*.mp4" and
    // "*.MP4".
    for (const QString &ext : videoExtensions())
        patterns << u'*' + ext;
    for (const QString &ext : videoExtensions())
        patterns << u'*' + ext.toUpper();
    // Two filters separated by ";;", in Qt's filter format: the video patterns, then everything.
    return tr("视频文件") + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(");;") +
           tr("所有格式") + QStringLiteral(" (*)");
}

void ListCommands::setEnabled(QAbstractButton *button, bool enabled) {
    if (button)
        button->setEnabled(enabled);
}

void ListCommands::refresh() {
    if (m_refreshCounts)
        m_refreshCounts();
}

bool ListCommands::isBusy() const {
    return !m_fileBatches.isEmpty() || !m_folderBatches.isEmpty();
}

void ListCommands::addFiles() {
    // Disabled while the dialog is open. On cancel, it is re-enabled only if no file batch is
    // still outstanding.
    setEnabled(m_widgets.addFiles, false);
    const QStringList chosen =
        m_chooseFiles ? m_chooseFiles(m_view ? m_view->window() : nullptr, fileDialogTitle(m_list->kind()),
                                      fileFilter(), m_lastOpenFolder)
                      : QStringList();
    if (chosen.isEmpty()) {
        setEnabled(m_widgets.addFiles, m_fileBatches.isEmpty());
        return;
    }
    addPaths(chosen);
}

void ListCommands::addPaths(const QStringList &files) {
    if (files.isEmpty())
        return;
    // Separators are converted first, so the rows and the remembered folder both use native form.
    const QStringList paths = nativePaths(files);
    startAdding();
    // The rows go in at once and in the chosen order; the probes follow off this thread.
    const quint64 batch = m_filler->addFiles(paths);
    // The parent of the first chosen path is remembered and saved whatever batch number the filler
    // returned.
    m_lastOpenFolder = parentFolder(paths.first());
    SettingsFile::standard().write(settingsSection, settingsKey(m_list->kind()), m_lastOpenFolder);
    // A nonzero batch keeps the button disabled until onBatchFinished. A zero batch is finished
    // right here, with the button state, count refresh and addingFinished.
    if (batch != 0) {
        m_fileBatches.insert(batch);
        setEnabled(m_widgets.addFiles, false);
        return;
    }
    setEnabled(m_widgets.addFiles, m_fileBatches.isEmpty());
    refresh();
    Q_EMIT addingFinished();
}

void ListCommands::addFolder() {
    const QString folder = m_chooseFolder ? m_chooseFolder(m_view ? m_view->window() : nullptr,
                                                           folderDialogTitle(m_list->kind()))
                                          : QString();
    if (!folder.isEmpty())
        scanFolder(folder);
}

void ListCommands::scanFolder(const QString &folder) {
    startAdding();
    const quint64 batch = m_filler->addFolder(QDir::toNativeSeparators(folder));
    // For a zero batch nothing is tracked, and no addingFinished is emitted here.
    if (batch == 0)
        return;
    m_folderBatches.insert(batch);
    setEnabled(m_widgets.addFolder, false);
}

void ListCommands::addDropped(const QStringList &files, const QStringList &folders) {
    // addPaths returns early on an empty list, so a drop of only folders goes straight to the
    // scans, one batch per folder.
    addPaths(files);
    for (const QString &folder : folders)
        scanFolder(folder);
}

void ListCommands::onBatchFinished(quint64 batch) {
    if (m_fileBatches.remove(batch)) {
        setEnabled(m_widgets.addFiles, m_fileBatches.isEmpty());
    } else if (m_folderBatches.remove(batch)) {
        setEnabled(m_widgets.addFolder, m_folderBatches.isEmpty());
    } else {
        // Unknown numbers, such as those arriving after shutDown cleared the sets, get no refresh
        // and no signal.
        return;
    }
    if (!isBusy())
        showDoneNote();
    refresh();
    Q_EMIT addingFinished();
}

void ListCommands::selectAll() {
    if (m_view)
        m_view->selectAllRows();
}

void ListCommands::invertSelection() {
    if (m_view)
        m_view->invertSelection();
}

void ListCommands::removeSelected() {
    // One call on this thread: the rows go in contiguous runs, which is quick even for
    // thousands of rows, and nothing can interleave with it.
    setEnabled(m_widgets.removeSelected, false);
    // The button is disabled around this synchronous call.
    m_list->removeSelected();
    setEnabled(m_widgets.removeSelected, true);
    refresh();
}

void ListCommands::clearList() {
    m_list->clearAll();
    // While additions are outstanding, the note stays because it still reports progress.
    if (!isBusy())
        m_readingNote->hide();
    refresh();
}

void ListCommands::shutDown() {
    m_noteTimer->stop();
    m_filler->shutDown();
    // The sets are cleared after the filler stops, so any batchFinished that still arrives is
    // ignored.
    m_fileBatches.clear();
    m_folderBatches.clear();
}

} // namespace yz
