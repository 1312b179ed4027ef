// One window per user and run directory: the name of the local socket, a later start
// handing its paths to the running instance (in process and as a second start of the
// program), a socket file left by a crashed instance, and the running window coming
// forward with the handed paths in its conversion list.

#include "app/list_commands.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/window_activation.h"
#include "lists/video_list.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

using namespace yz;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyPerRunDirectory() {
        QTemporaryDir a;
        QTemporaryDir b;
        const QString key = SingleInstance::keyFor(a.path());
        QCOMPARE(SingleInstance::keyFor(a.path() + QStringLiteral("/./")), key);
        QVERIFY(SingleInstance::keyFor(b.path()) != key);
        QVERIFY(key.size() < 60); // socket paths are short on every system
    }

    void laterStartHandsOverItsPaths() {
        QTemporaryDir dir;
        SingleInstance first(SingleInstance::keyFor(dir.path()));
        SingleInstance second(first.key());
        // Nobody runs yet: the later start learns so and does not wait long.
        QVERIFY(!second.sendToRunning({}, 500));
        QVERIFY(first.listen());
        QSignalSpy activated(&first, &SingleInstance::activated);

        // The second start blocks on its socket; the first answers from its event loop.
        const QString relative = QStringLiteral("视频 1.mp4");
        auto handed = std::async(std::launch::async, [&] {
            return second.sendToRunning({relative, QStringLiteral("/abs/b.flv")});
        });
        QVERIFY(activated.wait(10000));
        QVERIFY(handed.get());
        QCOMPARE(activated.first().first().toStringList(),
                 (QStringList{QDir::current().absoluteFilePath(relative), QStringLiteral("/abs/b.flv")}));

        // A third instance cannot take the name while the first holds it.
        SingleInstance third(first.key());
        QVERIFY(!third.listen());
    }

    void crashedInstanceLeavesNoBlock() {
        QTemporaryDir dir;
        const QString key = SingleInstance::keyFor(dir.path());
        // What a killed instance leaves: the socket's file with nobody behind it.
        const QString socketFile = QDir::tempPath() + u'/' + key;
        QVERIFY(test::writeFile(socketFile, QByteArray()));
        auto removeFile = qScopeGuard([&] { QFile::remove(socketFile); });
        SingleInstance instance(key);
        QVERIFY(!instance.sendToRunning({}, 500));
        QVERIFY(instance.listen());
    }

    void secondStartOfTheProgramEnds() {
        test::RunDir run;
        SingleInstance running(SingleInstance::keyFor(run.path()));
        QVERIFY(running.listen());
        QSignalSpy activated(&running, &SingleInstance::activated);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("YANZHOU_RUN_DIR"), run.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(run.path());
        auto stop = qScopeGuard([&] {
            second.kill();
            second.waitForFinished();
        });
        second.start(QStringLiteral(YANZHOU_PATH), {QStringLiteral("a.mp4")});
        QVERIFY(second.waitForStarted());
        QVERIFY(activated.wait(30000));
        QCOMPARE(activated.first().first().toStringList(),
                 QStringList{run.path() + QStringLiteral("/a.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    // An unknown option is a usage error, said also where there is no display at all.
    void unknownOptionWithoutADisplay() {
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        start.setProcessEnvironment(env);
        start.start(QStringLiteral(YANZHOU_PATH), {QStringLiteral("--bogus"), QStringLiteral("a.mp4")});
        QVERIFY(start.waitForFinished(30000));
        QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        QCOMPARE(start.exitCode(), 2);
        const QString err = QString::fromUtf8(start.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("unknown option \"--bogus\"")), qPrintable(err));
    }

    void runningWindowComesForward() {
        test::RunDir run;
        const QString clip = run.path() + QStringLiteral("/a.mp4");
        const QString folder = run.path() + QStringLiteral("/more");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(test::makeClip(clip, 0.5));
        QVERIFY(QFile::copy(clip, folder + QStringLiteral("/b.mp4")));

        MainWindow window;
        window.showPage(2);
        window.hide(); // in the tray
        bringForward(window, {});
        QVERIFY(window.isVisible());
        QCOMPARE(window.pages()->currentIndex(), 2); // nothing handed over: the page stays
        QCOMPARE(window.convertList()->itemCount(), 0);

        window.showMinimized();
        bringForward(window, {clip, folder, run.path() + QStringLiteral("/missing.mp4")});
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.pages()->currentIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.convertList()->itemCount(), 2, 30000);
        QCOMPARE(window.convertList()->itemText(0, VideoList::PathColumn), QDir::toNativeSeparators(clip));
        QVERIFY(window.convertList()->itemText(1, VideoList::PathColumn).endsWith(QStringLiteral("b.mp4")));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
