// What a run holds and leaves: its work folders under a lock, hidden temporary outputs that
// name their run, the removal of what runs that are gone left, and the checks that keep a
// source which is no file away from the tool.

#include "support/test_support.h"
#include "tool/output_safety.h"
#include "tool/raw_names.h"
#include "tool/run_directory.h"
#include "tool/source_check.h"
#include "tool/work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace yz;
using namespace yz::test;

namespace {

// The pid of a process that has ended (and been reaped), so no run of it is alive.
qint64 deadPid() {
    static const qint64 pid = [] {
        QProcess p;
        p.start(QStringLiteral("/bin/true"));
        p.waitForStarted();
        const qint64 started = p.processId();
        p.waitForFinished();
        return started;
    }();
    return pid;
}

// This run's tag with another process id.
QString tagOf(qint64 pid) {
    const QString own = runTag();
    return own.left(own.lastIndexOf(u'-') + 1) + QString::number(pid);
}

} // namespace

class TestRunLeftovers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondRunWorksInAFolderOfItsOwn();
    void foldersOfGoneRunsAreRemoved();
    void workFilesAreDeletedNotTrashed();
    void temporaryOutputNamesTheRun();
    void temporaryOutputFitsTheFileSystem();
    void outputsOfGoneRunsAreRemoved();
    void sourceChecks();
    void rawNamesReachTheirBytes();
};

// A lone run keeps the folder's own name; a second one while it runs gets a folder of its own
// beside it; both folders and locks go with their runs.
void TestRunLeftovers::secondRunWorksInAFolderOfItsOwn() {
    RunDir run{QString()};
    WorkFolderLease first, second;
    const QString a = first.acquire(QStringLiteral("v_temp1"));
    QCOMPARE(a, run.path() + "/v_temp1/");
    const QString b = second.acquire(QStringLiteral("v_temp1"));
    QVERIFY2(b.startsWith(run.path() + "/v_temp1-") && b != a, qPrintable(b));
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    QVERIFY(writeFile(a + "1.mkv", "work") && writeFile(b + "1.mkv", "work"));

    first.release();
    QVERIFY(!QFileInfo::exists(a));
    QVERIFY(QFileInfo::exists(b + "1.mkv"));
    // The folder's own name is free again.
    WorkFolderLease third;
    QCOMPARE(third.acquire(QStringLiteral("v_temp1")), a);
    third.release();
    second.release();
    QCOMPARE(QDir(run.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"bin"});
}

// A folder of its own whose run is gone (its lock names a dead process of this machine) is
// removed by the next run that takes a folder of that name; one whose run lives stays.
void TestRunLeftovers::foldersOfGoneRunsAreRemoved() {
    RunDir run{QString()};
    WorkFolderLease living, other;
    QCOMPARE(living.acquire(QStringLiteral("v_tempx")), run.path() + "/v_tempx/");
    const QString own = other.acquire(QStringLiteral("v_tempx"));
    QVERIFY(QDir().mkpath(own));

    // A lock as a run writes it, then left by a process that is gone.
    const QString gone = run.path() + "/v_tempx-" + tagOf(deadPid());
    QByteArray contents;
    {
        QLockFile lock(gone + ".lock");
        QVERIFY(lock.tryLock(0));
        QFile f(gone + ".lock");
        QVERIFY(f.open(QIODevice::ReadOnly));
        contents = f.readAll();
        lock.unlock();
    }
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(deadPid()));
    QVERIFY(writeFile(gone + ".lock", contents));
    QVERIFY(QDir().mkpath(gone));
    QVERIFY(writeFile(gone + "/1.mkv", "left"));

    WorkFolderLease next;
    const QString third = next.acquire(QStringLiteral("v_tempx"));
    QVERIFY(third != own && third.startsWith(run.path() + "/v_tempx-"));
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!QFileInfo::exists(gone + ".lock"));
    QVERIFY(QFileInfo::exists(own));
    for (WorkFolderLease *lease : {&next, &other, &living})
        lease->release();
    QCOMPARE(QDir(run.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"bin"});
}

// Work files go for good: nothing reaches the desktop's trash, also with HOME unset.
void TestRunLeftovers::workFilesAreDeletedNotTrashed() {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString folder = home.path() + "/work";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/1.mkv", "x") && writeFile(folder + "/.hidden", "y"));
    QVERIFY(emptyWorkFolder(folder));
    qputenv("HOME", savedHome);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"work"});
}

void TestRunLeftovers::temporaryOutputNamesTheRun() {
    QTemporaryDir dir;
    const QString partial = temporaryOutput(dir.path() + "/clip.mp4");
    const QString name = QFileInfo(partial).fileName();
    QVERIFY2(name.startsWith(".clip.part-" + runTag() + "-") && name.endsWith(".mp4"), qPrintable(name));
    QCOMPARE(QFileInfo(partial).absolutePath(), dir.path());
    QVERIFY(temporaryOutput(dir.path() + "/clip.mp4") != partial);
}

// The title gives way so the hidden name fits 255 bytes, a multi-byte character never cut in
// half; a target whose own name is too long is refused with a reason.
void TestRunLeftovers::temporaryOutputFitsTheFileSystem() {
    QTemporaryDir dir;
    for (const QString &title : QStringList{QString(251, u'a'), QString(83, QChar(0x89C6)) + "ab"}) {
        const QString target = dir.path() + u'/' + title + ".mp4";
        QCOMPARE(QFile::encodeName(title + ".mp4").size(), 255);
        QVERIFY(targetProblem(target).isEmpty());
        const QString partial = temporaryOutput(target);
        const QByteArray name = QFile::encodeName(QFileInfo(partial).fileName());
        QVERIFY2(name.size() <= 255, name.constData());
        QVERIFY(QFile::decodeName(name).startsWith(u'.' + title.left(10)));
        QVERIFY(writeFile(partial, "x"));
        QVERIFY(!name.contains("\xEF\xBF\xBD"));
    }
    const ItemProblem tooLong = targetProblem(dir.path() + u'/' + QString(252, u'a') + ".mp4");
    QCOMPARE(tooLong.status, checkStatus::NameTooLong);
    QVERIFY(tooLong.reason.contains("255"));
}

// The first temporary name asked for a folder removes the hidden outputs there of runs of this
// machine that are gone; a live run's and another machine's stay, as does every other file.
void TestRunLeftovers::outputsOfGoneRunsAreRemoved() {
    QTemporaryDir dir;
    const QString dead = dir.path() + "/.a.part-" + tagOf(deadPid()) + "-3.mp4";
    const QString living = dir.path() + "/.b.part-" + tagOf(QCoreApplication::applicationPid()) + "-1.mp4";
    const QString elsewhere = dir.path() + "/.c.part-other-host-" + QString::number(deadPid()) + "-1.mp4";
    const QString plain = dir.path() + "/.d.part.mp4";
    for (const QString &f : {dead, living, elsewhere, plain})
        QVERIFY(writeFile(f, "x"));
    temporaryOutput(dir.path() + "/new.mp4");
    QVERIFY(!QFileInfo::exists(dead));
    for (const QString &f : {living, elsewhere, plain})
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
}

// Only a regular file (or a link to one) is a source; a missing one is left to the job's own
// "文件不存在". stat() never opens the pipe, so the check cannot block.
void TestRunLeftovers::sourceChecks() {
    QTemporaryDir dir;
    const QString file = dir.path() + "/a.mp4";
    QVERIFY(writeFile(file, "x"));
    const QString link = dir.path() + "/link.mp4";
    QVERIFY(QFile::link(file, link));
    const QString fifo = dir.path() + "/pipe.mp4";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.path() + "/x.mp4";
    QVERIFY(QDir().mkpath(folder));
    const QString socketPath = dir.path() + "/s.mp4";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });

    for (const QString &ok : QStringList{file, link, dir.path() + "/missing.mp4"})
        QVERIFY2(sourceProblem(ok).isEmpty(), qPrintable(ok));
    for (const QString &bad : {fifo, folder, socketPath, QStringLiteral("/dev/zero")}) {
        const ItemProblem problem = sourceProblem(bad);
        QCOMPARE(problem.status, checkStatus::NotVideo);
        QVERIFY(!problem.reason.isEmpty());
    }
    QCOMPARE(itemProblem(fifo, QString(300, u'a')).status, checkStatus::NotVideo);
}

// A name that is not UTF-8 reads with replacement characters and opens, through a link in the
// run's private folder, the file of the original bytes; the folder goes when asked.
void TestRunLeftovers::rawNamesReachTheirBytes() {
    QTemporaryDir dir;
    const QByteArray raw = QByteArray(QFile::encodeName(dir.path()) + "/\xff\xfe.mp4");
    QVERIFY(writeFile(dir.path() + "/plain.mp4", "plain"));
    QCOMPARE(::rename(QFile::encodeName(dir.path() + "/plain.mp4").constData(), raw.constData()), 0);
    const QString shown = pathForBytes(raw);
    QCOMPARE(shown, dir.path() + QString::fromUtf8("/\xEF\xBF\xBD\xEF\xBF\xBD.mp4"));
    QVERIFY(hasRawName(shown));
    QVERIFY(!QFileInfo::exists(shown));
    const QString link = openablePath(shown);
    QVERIFY(link != shown);
    QVERIFY(link.endsWith(".mp4"));
    QFile through(link);
    QVERIFY(through.open(QIODevice::ReadOnly));
    QCOMPARE(through.readAll(), QByteArray("plain"));
    QCOMPARE(openablePath(shown), link);
    QVERIFY(sourceProblem(shown).isEmpty());

    const QString valid = dir.path() + "/valid.mp4";
    QCOMPARE(pathForBytes(QFile::encodeName(valid)), valid);
    QCOMPARE(openablePath(valid), valid);

    removeRawNameLinks();
    QVERIFY(!QFileInfo::exists(QFileInfo(link).absolutePath()));
}

QTEST_GUILESS_MAIN(TestRunLeftovers)
#include "test_run_leftovers.moc"
