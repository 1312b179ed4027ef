// The settings file: values by section and key, readable UTF-8 on disk, defaults for files
// that cannot be read, atomic writes that survive read-only files and many threads.

#include "tool/run_directory.h"
#include "tool/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace yz;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare alike in the checks below.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper, so a failed open does not stop the calling test.
// Truncate makes the file hold exactly the given bytes.
void put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void roundTripIsReadableUtf8();
    void unreadableFilesGiveDefaults_data();
    void unreadableFilesGiveDefaults();
    void readOnlyFileStaysAsItIs();
    void threadsLoseNoWrite();
    void standardFileUnderRunDirectory();
    void defaultOutputFolderFollowsTheCopy_data();
    void defaultOutputFolderFollowsTheCopy();

private:
    // Recreated by init before each test function; replacing the pointer destroys the previous
    // QTemporaryDir, which removes its folder, so no test sees another's settings file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Points into a data folder that does not exist yet, so the first write must create it.
    QString m_path;
};

// Runs before every test function, so each test starts with no settings file at all.
void TestSettingsFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("data/qvconfig.ini"));
}

void TestSettingsFile::roundTripIsReadableUtf8() {
    const SettingsFile settings(m_path);
    // The file does not exist yet, so the read falls back to the given default "b".
    QCOMPARE(settings.read(QStringLiteral("批量转换视频"), QStringLiteral("保存方式"), QStringLiteral("b")),
             QStringLiteral("b"));
    // The first write creates the data folder.
    QVERIFY(settings.write(QStringLiteral("批量转换视频"), QStringLiteral("保存方式"), QStringLiteral("a")));
    QVERIFY(settings.write(QStringLiteral("批量转换视频"), QStringLiteral("保存位置"),
                           QStringLiteral("/home/用户/新 媒体")));
    QVERIFY(settings.write(QStringLiteral("批量剪辑视频"), QStringLiteral("z1"), QStringLiteral("黑体")));
    QVERIFY(settings.write(QStringLiteral("原视频"), QStringLiteral("打开位置1"), QStringLiteral("C:\\v\\")));
    // Rewriting a key replaces its value in place.
    QVERIFY(settings.write(QStringLiteral("批量转换视频"), QStringLiteral("保存方式"), QStringLiteral("b")));
    // A line break cannot split a value over two lines of the file.
    QVERIFY(settings.write(QStringLiteral("原视频"), QStringLiteral("打开位置2"),
                           QStringLiteral("a\nb=c\r\n[x]")));

    const SettingsFile again(m_path); // nothing cached: a new reader sees every write
    QCOMPARE(again.read(QStringLiteral("批量转换视频"), QStringLiteral("保存方式")), QStringLiteral("b"));
    QCOMPARE(again.read(QStringLiteral("批量转换视频"), QStringLiteral("保存位置")),
             QStringLiteral("/home/用户/新 媒体"));
    QCOMPARE(again.read(QStringLiteral("批量剪辑视频"), QStringLiteral("z1")), QStringLiteral("黑体"));
    QCOMPARE(again.read(QStringLiteral("原视频"), QStringLiteral("打开位置1")), QStringLiteral("C:\\v\\"));
    // A value holding line breaks is only required not to come back with a newline; its exact
    // stored form is left open.
    QVERIFY(!again.read(QStringLiteral("原视频"), QStringLiteral("打开位置2")).contains(u'\n'));
    QCOMPARE(again.read(QStringLiteral("x"), QStringLiteral("打开位置2"), QStringLiteral("none")),
             QStringLiteral("none"));
    // Same key in another section is another value.
    QCOMPARE(again.read(QStringLiteral("原视频"), QStringLiteral("保存方式"), QStringLiteral("d")),
             QStringLiteral("d"));

    // Reads the raw bytes as UTF-8 to check the file stays human-readable, with sections and keys
    // written as plain text rather than escaped.
    const QString text = QString::fromUtf8(contents(m_path));
    QVERIFY2(text.contains(QStringLiteral("[批量转换视频]\n保存方式=b\n保存位置=/home/用户/新 媒体\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("[批量剪辑视频]\nz1=黑体\n")));
    // A count of one shows that the rewrite of 保存方式 replaced the line instead of appending a
    // second one.
    QCOMPARE(text.count(QStringLiteral("保存方式")), 1);
    QCOMPARE(text.count(QStringLiteral("[批量转换视频]")), 1);
    // Only the settings file is in the data folder: a write leaves no temporary or backup file
    // beside it.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("qvconfig.ini")});
}

void TestSettingsFile::unreadableFilesGiveDefaults_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value"); // of [s] k, "default" when none is readable
    // Filled with (i * 7919) % 256; for example i = 1 gives 239. Since 7919 is odd, the byte is
    // zero exactly when i is a multiple of 256, so the buffer holds 16 zero bytes, starting at
    // index 0.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 256);
    QTest::newRow("empty") << QByteArray() << "default";
    QTest::newRow("binary") << binary << "default";
    // A good line before the binary part still gives the default, so the whole file is treated as
    // unreadable, not read up to the damage.
    QTest::newRow("binary with a valid line") << QByteArray("[s]\nk=v\n") + binary << "default";
    // These bytes are not UTF-8; the expected value shows they are read as GBK and decode to 你好.
    QTest::newRow("GBK text keeps its values") << QByteArray("[s]\nk=\xc4\xe3\xba\xc3\n") << "你好";
    // A key before any section header belongs to no section, so [s] k is not found.
    QTest::newRow("key outside a section") << QByteArray("k=v\n") << "default";
    QTest::newRow("unclosed section") << QByteArray("[s\nk=v\n") << "default";
    // Lines without "=", with an empty key, or with stray brackets are skipped, and spaces around
    // key and value are trimmed, so "k = v " reads as v.
    QTest::newRow("garbage around a good value") << QByteArray("@@@\n[s]\n=x\nnothing\nk = v \n]]\n") << "v";
    // The byte order mark and CR LF endings are ignored, and the first of two equal keys is the
    // one read.
    QTest::newRow("first of two wins, CR LF, BOM")
        << QByteArray("\xef\xbb\xbf[s]\r\nk=one\r\nk=two\r\n") << "one";
}

void TestSettingsFile::unreadableFilesGiveDefaults() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    // put cannot create folders, so the data folder is made first.
    QDir().mkpath(m_dir->filePath(QStringLiteral("data")));
    put(m_path, bytes);
    const SettingsFile settings(m_path);
    QCOMPARE(settings.read(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("default")), value);
    // A write turns the file into a readable one, keeping what could be read and a copy
    // of what could not.
    QVERIFY(settings.write(QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("新")));
    QCOMPARE(settings.read(QStringLiteral("s"), QStringLiteral("k2")), QStringLiteral("新"));
    QCOMPARE(settings.read(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("default")), value);
    const QString copy = m_path + QStringLiteral(".unreadable");
    // Of all the rows, only the two binary ones contain a zero byte, and only those are expected
    // to leave a .unreadable copy; the GBK and garbage rows are rewritten without one.
    QCOMPARE(QFile::exists(copy), bytes.contains('\0'));
    if (bytes.contains('\0'))
        QCOMPARE(contents(copy), bytes);
}

void TestSettingsFile::readOnlyFileStaysAsItIs() {
    const SettingsFile settings(m_path);
    QVERIFY(settings.write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("old")));
    const QByteArray before = contents(m_path);
    // Removes every write permission, for owner, group and others.
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Both a changed key and a new key must fail, rather than replacing the read-only file with a
    // new one; the next lines check that its bytes and permissions stay as they were.
    QVERIFY(!settings.write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new")));
    QVERIFY(!settings.write(QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("new")));
    QCOMPARE(settings.read(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("old"));
    QCOMPARE(contents(m_path), before);
    QVERIFY(!(QFile::permissions(m_path) & QFile::WriteOwner));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettingsFile::threadsLoseNoWrite() {
    const SettingsFile settings(m_path);
    // Eight threads write 25 keys each, 200 writes in all, into three sections chosen by t % 3.
    // Threads 0, 3 and 6 therefore share section 线程0, so writes that were not kept apart would
    // overwrite each other's keys.
    constexpr int kThreads = 8;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&settings, t] {
            const SettingsFile own(settings.path()); // every thread with its own object, as jobs do
            for (int k = 0; k < kKeys; ++k)
                own.write(QStringLiteral("线程%1").arg(t % 3), QStringLiteral("t%1k%2").arg(t).arg(k),
                          QStringLiteral("值%1").arg(t * 100 + k));
        });
    }
    for (std::thread &t : threads)
        t.join();
    // Every one of the 200 keys must be readable after all threads have joined; a single lost
    // write fails here.
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k)
            QCOMPARE(
                settings.read(QStringLiteral("线程%1").arg(t % 3), QStringLiteral("t%1k%2").arg(t).arg(k)),
                QStringLiteral("值%1").arg(t * 100 + k));
    }
    // No temporary file left beside it.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("qvconfig.ini")});
}

void TestSettingsFile::standardFileUnderRunDirectory() {
    // Given with a trailing slash; the next line expects runDirectory to return the path without
    // it.
    setRunDirectory(m_dir->path() + u'/');
    QCOMPARE(runDirectory(), m_dir->path());
    QCOMPARE(settingsPath(), m_dir->path() + QStringLiteral("/data/qvconfig.ini"));
    // Only the start of the tool path is checked: the ffmpeg path under the run directory's bin
    // folder.
    QVERIFY(toolPath().startsWith(m_dir->path() + QStringLiteral("/bin/ffmpeg")));
    QCOMPARE(SettingsFile::standard().path(), settingsPath());
    QVERIFY(SettingsFile::standard().write(QStringLiteral("批量合并视频"), QStringLiteral("保存位置"),
                                           QStringLiteral("/tmp/新媒体")));
    // A write through standard() must be visible to a separate SettingsFile opened on the same
    // path.
    QCOMPARE(SettingsFile(m_path).read(QStringLiteral("批量合并视频"), QStringLiteral("保存位置")),
             QStringLiteral("/tmp/新媒体"));
}

void TestSettingsFile::defaultOutputFolderFollowsTheCopy_data() {
    QTest::addColumn<QString>("runDir");      // relative to the home folder
    QTest::addColumn<QByteArray>("userDirs"); // ~/.config/user-dirs.dirs, none when empty
    QTest::addColumn<QString>("expected");    // relative to the home folder

    // A portable copy keeps its outputs beside itself.
    QTest::newRow("portable") << "apps/yanzhou" << QByteArray() << "apps/yanzhou/新媒体";
    // An installed copy runs in the hidden data folder: its outputs go where videos are kept.
    QTest::newRow("installed") << ".local/share/yanzhou" << QByteArray() << "Videos/新媒体";
    // The user-dirs file names the video folder relative to $HOME, so the expected output folder
    // follows it into 视频.
    QTest::newRow("installed, Chinese desktop")
        << ".local/share/yanzhou" << QByteArray("XDG_VIDEOS_DIR=\"$HOME/视频\"\n") << "视频/新媒体";
}

void TestSettingsFile::defaultOutputFolderFollowsTheCopy() {
    QFETCH(QString, runDir);
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, expected);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    if (!userDirs.isEmpty())
        put(home + QStringLiteral("/.config/user-dirs.dirs"), userDirs);
    const QByteArray oldHome = qgetenv("HOME");
    // Both XDG variables are cleared so that the result depends only on the HOME set below; their
    // old values are saved first.
    const QStringList cleared = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QList<QByteArray> oldValues;
    for (const QString &name : cleared) {
        oldValues << qgetenv(name.toLatin1());
        qunsetenv(name.toLatin1());
    }
    qputenv("HOME", QFile::encodeName(home));
    setRunDirectory(home + u'/' + runDir);
    const QString folder = defaultOutputFolder();
    // The environment is restored before the QCOMPARE, because a failing QCOMPARE returns at once
    // and would leave HOME pointing at the temporary folder for later tests. A variable that was
    // unset before stays unset.
    qputenv("HOME", oldHome);
    for (qsizetype i = 0; i < cleared.size(); ++i)
        if (!oldValues.at(i).isNull())
            qputenv(cleared.at(i).toLatin1(), oldValues.at(i));
    QCOMPARE(folder, home + u'/' + expected);
}

QTEST_APPLESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
