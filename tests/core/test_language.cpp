// The interface language: how it is chosen, Qt's own texts, the English of every job status
// (composed ones included) and the command line's --lang and --version.

#include "jobs/clip/clip_job.h"
#include "jobs/clip/clip_lines.h"
#include "jobs/clip/one_pass.h"
#include "jobs/convert/convert_options.h"
#include "jobs/convert/convert_plan.h"
#include "jobs/frame/finished_output.h"
#include "jobs/merge/merge_options.h"
#include "support/test_support.h"
#include "tool/failure_reason.h"
#include "tool/language.h"
#include "tool/language_option.h"
#include "tool/source_check.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;

namespace {

// Any character of the Han script counts. The English checks below only ask that no Han character
// is left, so Latin text with full-width punctuation would still pass. The pattern is static, so
// it is compiled once for all calls.
bool hasChinese(const QString &text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// Every status a job can write, as the jobs themselves compose them.
QStringList everyStatus() {
    // The list mixes fixed statuses with texts built the way jobs build them. The built ones
    // include a progress suffix (Converting + " 45%"), numbered one-pass statuses with and without
    // a percentage, and failures wrapped around trim reasons. The translator must then handle a
    // known head followed by a variable tail, not only whole strings.
    QStringList all = {status::Done,
                       status::IoError,
                       status::NoSuchFile,
                       status::Running,
                       convertStatus::Converting,
                       convertStatus::Failed,
                       mergeStatus::Merging,
                       mergeStatus::EncodeFailed,
                       mergeStatus::ScaleFailed,
                       mergeStatus::JoinFailed,
                       mergeStatus::FinalFailed,
                       mergeStatus::Stopped,
                       ClipJob::doneStatus(),
                       ClipJob::stoppedStatus(),
                       finishedStatus::Skipped,
                       checkStatus::NotVideo,
                       checkStatus::NameTooLong,
                       QStringLiteral("未开始"),
                       ClipJob::failedStatus(clipTrimStatus::noDuration()),
                       ClipJob::failedStatus(clipTrimStatus::negative()),
                       convertText::NoSound,
                       convertStatus::SourceDeleted,
                       convertStatus::Converting + QStringLiteral(" 45%"),
                       onePassStatus(5),
                       onePassStatus(3) + QStringLiteral(" 80%")};
    // This walks every ClipEdit value from 0 up to BlurBorder as ints. It assumes the enumerators
    // are contiguous from 0 and that BlurBorder is the last one; an edit declared after it would
    // not be covered.
    for (int e = 0; e <= static_cast<int>(ClipEdit::BlurBorder); ++e) {
        const ClipEditTexts texts = clipEditTexts(static_cast<ClipEdit>(e));
        // Each edit adds three texts: its before text, its after text, and the failure status
        // wrapped around the before text.
        all << texts.before << texts.after << ClipJob::failedStatus(texts.before);
    }
    // These two step names are plain UTF-8 literals and are not constants, so each is only wrapped
    // as a failure here.
    for (const char *step : {"正在转码", "正在保存"})
        all << ClipJob::failedStatus(QString::fromUtf8(step));
    return all;
}

} // namespace

// Most checks install a language and then read the process-wide translation state through
// displayStatus, displayReason or QCoreApplication::translate. The order of installs within a test
// therefore matters.
class LanguageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls cleanup after every test function. It puts the Chinese interface back, so the
    // next test's first displayStatus/displayReason check, which expects untouched text, starts
    // from Chinese.
    void cleanup() { installTranslations(*QCoreApplication::instance(), Language::Chinese); }

    // Each row gives the saved setting, the system locale string and whether Chinese must win. A
    // known setting, even " ZH " with spaces and upper case, overrides the locale. An unknown one
    // ("fr") falls back to the locale. Any zh locale, including the script form zh-Hant-HK, gives
    // Chinese. A locale naming no language (C, C.UTF-8, POSIX, empty) keeps Chinese as the
    // default.
    void languageChosen_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh_CN locale") << ""
                                      << "zh_CN.UTF-8" << true;
        QTest::newRow("zh_TW locale") << ""
                                      << "zh_TW" << true;
        QTest::newRow("script form") << ""
                                     << "zh-Hant-HK" << true;
        QTest::newRow("en locale") << ""
                                   << "en_US.UTF-8" << false;
        QTest::newRow("de locale") << ""
                                   << "de_DE" << false;
        // A locale that names no language leaves the program's own.
        QTest::newRow("C locale") << ""
                                  << "C" << true;
        QTest::newRow("C.UTF-8 locale") << ""
                                        << "C.UTF-8" << true;
        QTest::newRow("POSIX locale") << ""
                                      << "POSIX" << true;
        QTest::newRow("no locale") << ""
                                   << "" << true;
        QTest::newRow("setting en over C") << "en"
                                           << "C" << false;
        QTest::newRow("setting en over zh") << "en"
                                            << "zh_CN" << false;
        QTest::newRow("setting zh over en") << " ZH "
                                            << "en_GB" << true;
        QTest::newRow("unknown setting follows the locale") << "fr"
                                                            << "zh_CN" << true;
    }
    void languageChosen() {
        QFETCH(QString, setting);
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        // Only Chinese versus not-Chinese is compared, so any non-Chinese result satisfies the
        // English rows.
        QCOMPARE(chooseLanguage(setting, locale) == Language::Chinese, chinese);
    }

    // This needs the system's Qt translation files. installTranslations must report success for
    // Chinese, or the QVERIFY fails before the button text is looked at.
    void qtDialogsFollowTheLanguage() {
        // Chinese: Qt's own buttons come from the system's Qt translations.
        QVERIFY(installTranslations(*QCoreApplication::instance(), Language::Chinese));
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QVERIFY2(hasChinese(cancel), qPrintable(cancel));
        // English: Qt's texts stay as they are, the program's are English.
        QVERIFY(installTranslations(*QCoreApplication::instance(), Language::English));
        // Under English no Qt translator supplies this context, so the source text comes back
        // unchanged.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QCOMPARE(currentLanguage(), Language::English);
    }

    // There are two passes over the same list. Under Chinese every status must map to itself.
    // Under English each must come out non-empty with no Han left, so a status with no English
    // entry fails here and names itself in the message.
    void everyStatusHasEnglish() {
        const QStringList statuses = everyStatus();
        for (const QString &s : statuses)
            QCOMPARE(displayStatus(s), s); // Chinese interface: untouched
        QVERIFY(installTranslations(*QCoreApplication::instance(), Language::English));
        for (const QString &s : statuses) {
            const QString shown = displayStatus(s);
            QVERIFY2(!shown.isEmpty() && !hasChinese(shown), qPrintable(s + QStringLiteral(" -> ") + shown));
        }
    }

    // These rows pin the exact English of composed texts. A Chinese path inside the text is copied
    // through as is. An unknown failure keeps its unknown tail after "Failed: ". An unknown whole
    // text is returned unchanged, and empty stays empty. In the tooLong row the two numbers 3 and
    // 2.5 reappear in the English sentence.
    void composedStatuses_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("english");
        QTest::newRow("missing tool") << status::missingTool(QStringLiteral("/opt/视频/bin/ffmpeg"))
                                      << "/opt/视频/bin/ffmpeg does not exist";
        QTest::newRow("failed step") << mergeStatus::ScaleFailed << "Failed: scaling";
        QTest::newRow("failed with a path")
            << ClipJob::failedStatus(QStringLiteral("无法创建保存位置“/媒体/出”。"))
            << "Failed: Cannot create the output folder \"/媒体/出\".";
        QTest::newRow("two values")
            << ClipJob::failedStatus(clipTrimStatus::tooLong(3, 2.5))
            << "Failed: cannot trim: head and tail together cut 3 s, not less than the "
               "duration of 2.5 s";
        QTest::newRow("unknown failure kept") << "失败：奇怪"
                                              << "Failed: 奇怪";
        QTest::newRow("unknown text kept") << "未知状态"
                                           << "未知状态";
        QTest::newRow("empty") << ""
                               << "";
    }
    void composedStatuses() {
        QFETCH(QString, status);
        QFETCH(QString, english);
        // English has to be installed in every row, because cleanup restores Chinese after each
        // data row.
        QVERIFY(installTranslations(*QCoreApplication::instance(), Language::English));
        QCOMPARE(displayStatus(status), english);
    }

    // The reasons in the tooltips and the command line's reason field: every fixed one, the
    // composed ones with their names kept, a tooltip's two lines, the tool's unknown words.
    void reasonsHaveEnglish_data() {
        // An empty english column means "any text without Han". It is used for the fixed reasons,
        // whose exact English is not pinned here. Each fixed reason's own text doubles as its row
        // name.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("english");
        for (const QString &fixed :
             {failureReasons::NoSpace, failureReasons::Permission, failureReasons::ReadOnly,
              failureReasons::Missing, failureReasons::NotMedia, failureReasons::Memory,
              failureReasons::IoError, failureReasons::CodecRefused})
            QTest::newRow(qPrintable(fixed)) << fixed << QString();
        QTest::newRow("codec refused")
            << failureReasons::codecRefused(QStringLiteral("FLV"), QStringLiteral("vp8"))
            << "FLV cannot hold vp8";
        // The tool's words are English already. Only the full-width colon after the tool name
        // becomes ": ".
        QTest::newRow("tool's words")
            << QStringLiteral("ffmpeg：Invalid argument") << "ffmpeg: Invalid argument";
        QTest::newRow("exit code") << QStringLiteral("ffmpeg 出错退出（退出码 183）")
                                   << "ffmpeg failed (exit code 183)";
        // A tooltip of two lines keeps its newline, and each line is rendered on its own. The
        // codec names and arrows in the stream line pass through.
        QTest::newRow("reason and streams")
            << QStringLiteral("输出没有保留原视频的全部内容，原视频未删除\n复制：视频 h264；重新编码：音频 "
                              "opus→aac，字幕 "
                              "ass→mov_text")
            << "The output does not hold everything the source has; the source was kept\ncopied: video h264; "
               "re-encoded: audio opus→aac, subtitle ass→mov_text";
        QTest::newRow("source kept") << QStringLiteral("FLV 格式放不下：音频 opus，字幕 subrip；原视频未删除")
                                     << "FLV cannot hold: audio opus, subtitle subrip; the source was kept";
        // A reason with no known form is shown unchanged in both languages.
        QTest::newRow("unknown kept") << QStringLiteral("奇怪的原因") << QStringLiteral("奇怪的原因");
    }
    void reasonsHaveEnglish() {
        QFETCH(QString, reason);
        QFETCH(QString, english);
        QCOMPARE(displayReason(reason), reason); // Chinese interface: untouched
        QVERIFY(installTranslations(*QCoreApplication::instance(), Language::English));
        const QString shown = displayReason(reason);
        // An empty expected text picks the weaker check and a non-empty one the exact comparison.
        if (english.isEmpty())
            QVERIFY2(!shown.isEmpty() && !hasChinese(shown),
                     qPrintable(reason + QStringLiteral(" -> ") + shown));
        else
            QCOMPARE(shown, english);
    }

    // Both programs take "--lang" out of their command line with this one reader.
    void languageOption_data() {
        // takeLanguageOption returns the chosen language, whether --lang lacked its value, and the
        // arguments with every --lang removed. The last --lang wins ("zh" then "en" gives "en").
        // Nothing after "--" is read, so those arguments are returned intact. A trailing "--lang"
        // sets missingValue and is dropped from rest.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("missingValue");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("before the command") << QStringList{"--lang", "en", "convert", "a.mp4"} << "en"
                                            << false << QStringList{"convert", "a.mp4"};
        QTest::newRow("inline, after it") << QStringList{"convert", "--lang=en", "a.mp4"} << "en" << false
                                          << QStringList{"convert", "a.mp4"};
        QTest::newRow("the last one counts")
            << QStringList{"--lang", "zh", "--lang=en"} << "en" << false << QStringList{};
        QTest::newRow("a path after --") << QStringList{"a.mp4", "--", "--lang", "en"} << "" << false
                                         << QStringList{"a.mp4", "--", "--lang", "en"};
        QTest::newRow("no value") << QStringList{"convert", "--lang"} << "" << true << QStringList{"convert"};
    }
    void languageOption() {
        QFETCH(QStringList, arguments);
        const LanguageOption option = takeLanguageOption(arguments);
        QTEST(option.language, "language");
        QTEST(option.missingValue, "missingValue");
        QTEST(option.rest, "rest");
    }

    // The CLI is started as a separate process. --version must exit 0 and print exactly the
    // program name followed by the YANZHOU_VERSION macro, which is joined at compile time by
    // literal concatenation.
    void cliVersionAndLanguage() {
        const test::CliRun version =
            test::runCli({QStringLiteral("--version")}, test::cliEnvironment(QString()));
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("yanzhou-cli " YANZHOU_VERSION));

        test::RunDir run;
        const QString clip = run.path() + QStringLiteral("/a.mp4");
        QVERIFY(test::makeClip(clip, 0.5));
        QProcessEnvironment env = test::cliEnvironment(run.path());
        // LANG is English for every run below, so any Chinese output has to come from the
        // program's own rule, not from the locale.
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        // The result lines stay Chinese on an English desktop, for the scripts that read them.
        const QString out = run.path() + QStringLiteral("/out");
        // With no --lang, the result line still starts with the Chinese Done status and a tab,
        // although the locale is English.
        test::CliRun chinese = test::runCli({QStringLiteral("convert"), QStringLiteral("--format"),
                                             QStringLiteral("mkv"), QStringLiteral("--into"), out, clip},
                                            env);
        QCOMPARE(chinese.exitCode, 0);
        QVERIFY2(chinese.out.startsWith(status::Done + u'\t'), qPrintable(chinese.out));
        // --lang en, before or after the command word.
        for (const QStringList &args :
             {QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("convert")},
              QStringList{QStringLiteral("convert"), QStringLiteral("--lang=en")}}) {
            // Both placements of --lang, the separate form before the command word and the inline
            // form after it, must switch the result line to "Done" followed by a tab.
            const test::CliRun english =
                test::runCli(args + QStringList{QStringLiteral("--format"), QStringLiteral("ts"),
                                                QStringLiteral("--into"), out, clip},
                             env);
            QCOMPARE(english.exitCode, 0);
            QVERIFY2(english.out.startsWith(QStringLiteral("Done\t")), qPrintable(english.out));
        }
        // Unlike chooseLanguage, which silently falls back on an unknown setting, the command line
        // rejects "fr". It exits with code 2 and names --lang on stderr.
        const test::CliRun bad =
            test::runCli({QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("info"), clip}, env);
        QCOMPARE(bad.exitCode, 2);
        QVERIFY(bad.err.contains(QStringLiteral("--lang")));
    }
};

QTEST_GUILESS_MAIN(LanguageTest)
#include "test_language.moc"
