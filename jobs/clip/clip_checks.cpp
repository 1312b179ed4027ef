/*
 * Checks a clip run's options before it starts and turns each problem into a translated sentence.
 * checkClipStart() covers the subtitle text, the font size, the font and whether the images and
 * audio were chosen, then appends clipValueProblems(), which walks a table of Rule entries and
 * tests only the boxes whose edit is ticked. clipStartProblem() covers the disk: folders that must
 * be writable and, through clipNamedFileProblems(), chosen files that must exist and that the tool
 * must be able to read. Every problem is collected rather than stopping at the first, and the disk
 * checks drop repeated messages.
 */
#include "jobs/clip/clip_checks.h"

#include "jobs/clip/clip_values.h"
#include "jobs/clip/font_list.h"
#include "jobs/clip/subtitle_picture.h"
#include "jobs/frame/start_checks.h"
#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/work_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace yz {

namespace {

// checkClipStart() writes this into the options when the size box holds no number of at least 1;
// it passes fontSizeUsable(), so the value table that runs afterwards raises no problem for the
// size.
const QString kDefaultFontSize = QStringLiteral("35");

// The files the edits name, as the start checks' messages call them.
const QString kWatermark = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "水印图片"));
const QString kTopImage = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "顶端图片"));
const QString kBottomImage = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "底端图片"));
const QString kAudio = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "音频文件"));
// Named in the writable-folder check when the subtitle's font must be copied beside the tool.
const QString kToolFolder = QString::fromUtf8(QT_TRANSLATE_NOOP("yz::startChecks", "ffmpeg 所在的文件夹"));

// Builds the sentence for one refused box; the value is quoted as the user typed it, with spaces,
// though the test ran on the trimmed text.
QString notA(const QString &box, const QString &value, const QString &what) {
    return QCoreApplication::translate("yz::ClipChecks", "%1必须是%2，现在是“%3”。").arg(box, what, value);
}

// The parse and the sign must both pass: "0" fails here but passes nonNegativeDecimal().
bool positiveDecimal(const QString &text) {
    double v = 0;
    return readDecimal(text, &v) && v > 0;
}

bool nonNegativeDecimal(const QString &text) {
    double v = 0;
    return readDecimal(text, &v) && v >= 0;
}

bool nonNegativeInteger(const QString &text) {
    long long v = 0;
    return readInteger(text, &v) && v >= 0;
}

bool positiveInteger(const QString &text) {
    long long v = 0;
    return readInteger(text, &v) && v > 0;
}

// A frame rate from 1 to 240 frames per second: a number or a ratio of two whole numbers
// ("30000/1001").
bool frameRate(const QString &text) {
    // Each side of the ratio is 1 to 9 digits with no leading zero, so a zero denominator never
    // reaches the division; "30000/1001" gives about 29.97, inside the range.
    static const QRegularExpression ratio(QStringLiteral("^([1-9]\\d{0,8})/([1-9]\\d{0,8})$"));
    double rate = 0;
    if (const QRegularExpressionMatch m = ratio.match(text); m.hasMatch())
        rate = m.captured(1).toDouble() / m.captured(2).toDouble();
    else if (!readDecimal(text, &rate))
        return false;
    // The same bounds hold for both forms: "0.5" and "300/1" both parse but are refused.
    return rate >= 1 && rate <= 240;
}

// A sample aspect ratio: "16:9", "4/3" or a positive number.
bool aspectRatio(const QString &text) {
    // Only the shape is tested: digits with an optional fraction, then optionally ':' or '/' and a
    // second such number; a sign or inner spaces fail the match.
    static const QRegularExpression ratio(QStringLiteral("^\\d{1,9}(\\.\\d+)?([:/]\\d{1,9}(\\.\\d+)?)?$"));
    return ratio.match(text).hasMatch();
}

// A frame side the encoders take: 2 to 16384 pixels, or one of the scaler's own conventions
// (-1 and -2 keep the aspect ratio, 0 keeps the input size).
bool sizeValue(const QString &text) {
    long long v = 0;
    // For example, 1 and 16385 are refused, while -2, 0 and 720 are taken.
    return readInteger(text, &v) && ((v >= -2 && v <= 0) || (v >= 2 && v <= 16384));
}

bool percentValue(const QString &text) {
    double p = 0;
    // The parsed percent must lie from 1 to 100, both ends included.
    return readPercent(text, &p) && p >= 1 && p <= 100;
}

// Shared by checkClipStart(), which resets a failing size to the default, and by the value table,
// which would report one.
bool fontSizeUsable(const QString &text) {
    double v = 0;
    return readDecimal(text, &v) && v >= 1;
}

// One row of the value table: whether its edit is ticked, the box's name for the message, the raw
// text, the test it must pass, and the phrase for what the box must hold.
struct Rule {
    bool chosen;
    QString box;
    QString value;
    std::function<bool(const QString &)> accepts;
    QString what;
};

} // namespace

// Tests from cheapest to costliest and returns the first failure: an empty path, then a path that
// is no file, then a file from which no face name can be read.
QString clipFontProblem(const ClipOptions &options) {
    if (options.fontFile.isEmpty())
        return QCoreApplication::translate("yz::ClipChecks",
                                           "没有找到可用的字体，无法添加滚动字幕！请先在系统中安装字体。");
    if (!QFileInfo(options.fontFile).isFile())
        return QCoreApplication::translate("yz::ClipChecks", "找不到所选字体的文件“%1”，无法添加滚动字幕！")
            .arg(options.fontFile);
    if (fontFaceName(options.fontFile).isEmpty())
        return QCoreApplication::translate("yz::ClipChecks", "“%1”不是字体文件，无法添加滚动字幕！")
            .arg(options.fontFile);
    return {};
}

// Runs only when a subtitle is chosen and the font passed clipFontProblem(), so missingGlyphs()
// never reads an unusable file. The characters the chosen font lacks are narrowed by
// charactersNoFontHas() to those no font can draw, then joined with spaces.
QString clipFontWarning(const ClipOptions &options) {
    if (!options.subtitle || !clipFontProblem(options).isEmpty())
        return {};
    const QStringList none = charactersNoFontHas(missingGlyphs(options.fontFile, options.subtitleText));
    if (none.isEmpty())
        return {};
    return QCoreApplication::translate(
               "yz::ClipChecks", "系统中没有能显示这些字符的字体：%1。字幕里不会显示它们，其余文字照常添加。")
        .arg(none.join(u' '));
}

QStringList clipValueProblems(const ClipOptions &o) {
    const QString seconds = QCoreApplication::translate("yz::ClipChecks", "不小于0的秒数");
    const QString whole = QCoreApplication::translate("yz::ClipChecks", "整数");
    const QString pixels = QCoreApplication::translate("yz::ClipChecks", "不小于0的整数");
    const QString positive = QCoreApplication::translate("yz::ClipChecks", "大于0的数字");
    // The scaler's own values (-1, -2 and 0 keep the aspect or the size) are taken but not
    // offered: they mean nothing to a user.
    const QString side = QCoreApplication::translate("yz::ClipChecks", "2到16384之间的整数");
    // The table's order is the order of the messages. Shadow, bottom distance and the watermark
    // offsets take any integer, negatives included, since their lambdas only ask readInteger()
    // whether the text parses.
    const Rule rules[] = {
        {o.trimHead, QCoreApplication::translate("yz::ClipChecks", "片头减时"), o.headSeconds,
         nonNegativeDecimal, seconds},
        {o.trimTail, QCoreApplication::translate("yz::ClipChecks", "片尾减时"), o.tailSeconds,
         nonNegativeDecimal, seconds},
        {o.frameRate, QCoreApplication::translate("yz::ClipChecks", "帧速率"), o.fps, frameRate,
         QCoreApplication::translate("yz::ClipChecks", "1到240之间的数字或分数")},
        {o.subtitle, QCoreApplication::translate("yz::ClipChecks", "字号"), o.fontSize, fontSizeUsable,
         QCoreApplication::translate("yz::ClipChecks", "不小于1的数字")},
        {o.subtitle, QCoreApplication::translate("yz::ClipChecks", "字幕阴影"), o.shadow,
         [](const QString &t) { return readInteger(t); }, whole},
        {o.subtitle, QCoreApplication::translate("yz::ClipChecks", "字幕底距"), o.bottom,
         [](const QString &t) { return readInteger(t); }, whole},
        {o.subtitle, QCoreApplication::translate("yz::ClipChecks", "字幕速度"), o.speed, positiveDecimal,
         positive},
        {o.delogo, QCoreApplication::translate("yz::ClipChecks", "去水印的左距"), o.delogoX,
         nonNegativeInteger, pixels},
        {o.delogo, QCoreApplication::translate("yz::ClipChecks", "去水印的顶距"), o.delogoY,
         nonNegativeInteger, pixels},
        {o.delogo, QCoreApplication::translate("yz::ClipChecks", "去水印的宽度"), o.delogoWidth,
         positiveInteger, QCoreApplication::translate("yz::ClipChecks", "大于0的整数")},
        {o.delogo, QCoreApplication::translate("yz::ClipChecks", "去水印的高度"), o.delogoHeight,
         positiveInteger, QCoreApplication::translate("yz::ClipChecks", "大于0的整数")},
        {o.watermark, QCoreApplication::translate("yz::ClipChecks", "图片水印的左距"), o.watermarkX,
         [](const QString &t) { return readInteger(t); }, whole},
        {o.watermark, QCoreApplication::translate("yz::ClipChecks", "图片水印的顶距"), o.watermarkY,
         [](const QString &t) { return readInteger(t); }, whole},
        {o.resize, QCoreApplication::translate("yz::ClipChecks", "视频宽度"), o.width, sizeValue, side},
        {o.resize, QCoreApplication::translate("yz::ClipChecks", "视频高度"), o.height, sizeValue, side},
        {o.resize, QCoreApplication::translate("yz::ClipChecks", "视频比例"), o.ratio, aspectRatio,
         QCoreApplication::translate("yz::ClipChecks", "“16:9”这样的比例")},
        {o.blurBorder, QCoreApplication::translate("yz::ClipChecks", "虚化缩小比例"), o.blurPercent,
         percentValue, QCoreApplication::translate("yz::ClipChecks", "1到100之间的百分数")},
    };
    QStringList problems;
    // Unticked edits are skipped whatever their boxes hold; the test sees the text with
    // surrounding whitespace removed.
    for (const Rule &rule : rules)
        if (rule.chosen && !rule.accepts(rule.value.trimmed()))
            problems << notA(rule.box, rule.value, rule.what);
    return problems;
}

QString clipValueProblem(const ClipOptions &o) {
    // QStringList::value(0) gives an empty string when there are no problems.
    return clipValueProblems(o).value(0);
}

// Takes the options by reference because a bad font size is rewritten to the default before the
// value table runs, so that size is flagged through fontSizeReset rather than listed as a problem.
ClipStartCheck checkClipStart(ClipOptions &options) {
    ClipStartCheck check;
    QStringList problems;
    if (options.subtitle) {
        if (options.subtitleText.isEmpty()) {
            problems << QCoreApplication::translate("yz::ClipChecks", "请先输入字幕文字！");
            // This is the only check that sets the focus.
            check.focus = ClipStartCheck::Focus::SubtitleText;
        }
        if (!fontSizeUsable(options.fontSize)) {
            options.fontSize = kDefaultFontSize;
            check.fontSizeReset = true;
        }
        // The warning about characters no font can draw is sought only when the font itself has no
        // problem.
        if (const QString font = clipFontProblem(options); !font.isEmpty())
            problems << font;
        else
            check.warning = clipFontWarning(options);
    }
    // Only an empty path is caught here; whether the file exists is left to
    // clipNamedFileProblems().
    if (options.watermark && options.watermarkPath.isEmpty())
        problems << QCoreApplication::translate("yz::ClipChecks",
                                                "请先选择一张水印图片！可以选择gif动图或png透明图的。");
    // Ticked with no file, the audio would fail every video's run instead.
    if (options.mergeAudio && options.audioPath.trimmed().isEmpty())
        problems << QCoreApplication::translate("yz::ClipChecks", "请先选择要合并的音频文件！");
    if (options.topBottom) {
        if (options.topImage.isEmpty())
            problems << QCoreApplication::translate("yz::ClipChecks", "请先选择一张放置于视频顶端的图片！");
        if (options.bottomImage.isEmpty())
            problems << QCoreApplication::translate("yz::ClipChecks", "请先选择一张放置于视频底端的图片！");
    }
    // Value problems come after the missing inputs, so they are the last lines of the message.
    problems << clipValueProblems(options);
    check.message = startChecks::joined(problems);
    return check;
}

QString clipStartProblem(const ClipOptions &o) {
    using namespace startChecks;
    // A dry run writes nothing, so none of the disk checks apply and no problem is returned.
    if (o.dryRun)
        return {};
    const QString program = toolPath();
    // A blank folder box stands for the default output folder, so that is the folder tested for
    // writing.
    const QString folder = o.folder.trimmed().isEmpty() ? defaultOutputFolder() : o.folder;
    QStringList problems;
    // Keeps each message once and ignores empty results, so checks that pass add nothing.
    const auto add = [&problems](const QString &problem) {
        if (!problem.isEmpty() && !problems.contains(problem))
            problems << problem;
    };
    add(writableFolder(folder, OutputFolder));
    add(writableFolder(workFolder(QStringLiteral("v_tempx")), WorkFolder));
    // The font's own problem is checkClipStart()'s. The tool finds the font by name in its own
    // folder: the run copies a font file there, unless the subtitle is drawn as a picture.
    if (o.subtitle && QFileInfo(o.fontFile).isFile() && !subtitleNeedsPicture(o)) {
        const QString toolFolder = parentFolder(program);
        // When the font already sits in the tool's folder no copy is made, so that folder is
        // tested for writing only otherwise.
        if (!samePath(parentFolder(o.fontFile), toolFolder))
            add(writableFolder(toolFolder, kToolFolder));
    }
    for (const QString &problem : clipNamedFileProblems(o, program))
        add(problem);
    return joined(problems);
}

QStringList clipNamedFileProblems(const ClipOptions &o, const QString &program, bool sound) {
    using namespace startChecks;
    QStringList problems;
    // Each named file is there before it is shown to the tool.
    const auto named = [&](bool chosen, const QString &path, const QString &what, bool picture) {
        // A ticked edit with an empty path is left to checkClipStart(), which names it.
        if (!chosen || path.isEmpty())
            return;
        // The tool is asked about a file only after it is found to exist: pictures are probed as
        // images, and the audio as sound only when `sound` is true.
        QString problem = existingFile(path, what);
        if (problem.isEmpty() && picture)
            problem = imageFile(path, what, program);
        else if (problem.isEmpty() && sound)
            problem = audioFile(path, what, program);
        if (!problem.isEmpty() && !problems.contains(problem))
            problems << problem;
    };
    // The order of these calls sets the order of the lines returned.
    named(o.watermark, o.watermarkPath, kWatermark, true);
    named(o.topBottom, o.topImage, kTopImage, true);
    named(o.topBottom, o.bottomImage, kBottomImage, true);
    named(o.mergeAudio, o.audioPath, kAudio, false);
    return problems;
}

} // namespace yz
