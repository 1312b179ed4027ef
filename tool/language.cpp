#include "tool/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

#include <clocale>

namespace yz {

namespace {

// The context of every status text in the translation file.
constexpr char kStatusContext[] = "yz::status";

// Every status a job, the tool runner or the output reader writes into a list, so that the
// translation tools find them and displayStatus() can translate them. The jobs keep their
// own constants; a test checks that each of them is listed here.
const char *const kStatusTexts[] = {
    QT_TRANSLATE_NOOP("yz::status", "任务完成"),
    QT_TRANSLATE_NOOP("yz::status", ">任务完成<"),
    QT_TRANSLATE_NOOP("yz::status", "输入输出错误"),
    QT_TRANSLATE_NOOP("yz::status", "文件不存在"),
    QT_TRANSLATE_NOOP("yz::status", "正常运行"),
    QT_TRANSLATE_NOOP("yz::status", "正在转换"),
    QT_TRANSLATE_NOOP("yz::status", "转换失败"),
    QT_TRANSLATE_NOOP("yz::status", "正在合并"),
    QT_TRANSLATE_NOOP("yz::status", "已停止"),
    QT_TRANSLATE_NOOP("yz::status", "转码"),
    QT_TRANSLATE_NOOP("yz::status", "缩放"),
    QT_TRANSLATE_NOOP("yz::status", "连接"),
    QT_TRANSLATE_NOOP("yz::status", "封装"),
    QT_TRANSLATE_NOOP("yz::status", "正在转码"),
    QT_TRANSLATE_NOOP("yz::status", "转码成功"),
    QT_TRANSLATE_NOOP("yz::status", "正在保存"),
    QT_TRANSLATE_NOOP("yz::status", "修减片断中"),
    QT_TRANSLATE_NOOP("yz::status", "修减完成"),
    QT_TRANSLATE_NOOP("yz::status", "正在改帧速率"),
    QT_TRANSLATE_NOOP("yz::status", "帧速率已改好"),
    QT_TRANSLATE_NOOP("yz::status", "正在锐化视频"),
    QT_TRANSLATE_NOOP("yz::status", "视频已锐化"),
    QT_TRANSLATE_NOOP("yz::status", "正在去色"),
    QT_TRANSLATE_NOOP("yz::status", "视频已去色"),
    QT_TRANSLATE_NOOP("yz::status", "正在去声音"),
    QT_TRANSLATE_NOOP("yz::status", "视频已无声"),
    QT_TRANSLATE_NOOP("yz::status", "添加闪烁光晕"),
    QT_TRANSLATE_NOOP("yz::status", "闪烁光晕已加"),
    QT_TRANSLATE_NOOP("yz::status", "正在水平翻转"),
    QT_TRANSLATE_NOOP("yz::status", "已水平翻转"),
    QT_TRANSLATE_NOOP("yz::status", "正在垂直翻转"),
    QT_TRANSLATE_NOOP("yz::status", "已垂直翻转"),
    QT_TRANSLATE_NOOP("yz::status", "顺时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "已顺时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "逆时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "已逆时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "添加渐入效果"),
    QT_TRANSLATE_NOOP("yz::status", "已添加渐入"),
    QT_TRANSLATE_NOOP("yz::status", "添加色彩变幻"),
    QT_TRANSLATE_NOOP("yz::status", "色彩变幻已加"),
    QT_TRANSLATE_NOOP("yz::status", "添加光晕效果"),
    QT_TRANSLATE_NOOP("yz::status", "已添加光晕"),
    QT_TRANSLATE_NOOP("yz::status", "正在添加字幕"),
    QT_TRANSLATE_NOOP("yz::status", "添加字幕成功"),
    QT_TRANSLATE_NOOP("yz::status", "正在合并音频"),
    QT_TRANSLATE_NOOP("yz::status", "已合并音频"),
    QT_TRANSLATE_NOOP("yz::status", "正在去水印"),
    QT_TRANSLATE_NOOP("yz::status", "已去水印"),
    QT_TRANSLATE_NOOP("yz::status", "添加图片水印"),
    QT_TRANSLATE_NOOP("yz::status", "已加图片水印"),
    QT_TRANSLATE_NOOP("yz::status", "添加上下图片"),
    QT_TRANSLATE_NOOP("yz::status", "上下图片已加"),
    QT_TRANSLATE_NOOP("yz::status", "正在改尺寸"),
    QT_TRANSLATE_NOOP("yz::status", "尺寸已改"),
    QT_TRANSLATE_NOOP("yz::status", "正在虚化背景"),
    QT_TRANSLATE_NOOP("yz::status", "背景已虚化"),
    QT_TRANSLATE_NOOP("yz::status", "已完成，跳过"),
    QT_TRANSLATE_NOOP("yz::status", "未开始"),
    QT_TRANSLATE_NOOP("yz::status", "不是视频文件"),
    QT_TRANSLATE_NOOP("yz::status", "没有声音"),
    QT_TRANSLATE_NOOP("yz::status", "文件名过长"),
    QT_TRANSLATE_NOOP("yz::status", "原视频已删除"),
    QT_TRANSLATE_NOOP("yz::status", "无法修减片断：视频时长未知"),
    QT_TRANSLATE_NOOP("yz::status", "无法修减片断：减去的秒数不能是负数"),
};

// Statuses that carry a path or a name: "%1" stands for it.
const char *const kStatusTemplates[] = {
    QT_TRANSLATE_NOOP("yz::status", "%1 不存在"),
    QT_TRANSLATE_NOOP("yz::status", "无法创建保存位置“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法创建工作文件夹“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法把字体文件复制到“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法修减片断：片头片尾共减%1秒，不短于视频时长%2秒"),
    QT_TRANSLATE_NOOP("yz::status", "正在剪辑（%1 项）"),
    QT_TRANSLATE_NOOP("yz::status", "正在剪辑（%1 项） %2%"),
    QT_TRANSLATE_NOOP("yz::status", "正在转换 %1%"),
};

// Why an item failed, as the jobs and the reading of the tool's output say it (the row's
// tooltip, the command line's reason field).
const char *const kReasonTexts[] = {
    QT_TRANSLATE_NOOP("yz::reason", "磁盘空间不足"),
    QT_TRANSLATE_NOOP("yz::reason", "没有读写权限"),
    QT_TRANSLATE_NOOP("yz::reason", "磁盘只读，无法写入"),
    QT_TRANSLATE_NOOP("yz::reason", "文件不存在"),
    QT_TRANSLATE_NOOP("yz::reason", "不是视频文件或文件已损坏"),
    QT_TRANSLATE_NOOP("yz::reason", "内存不足"),
    QT_TRANSLATE_NOOP("yz::reason", "磁盘读写出错"),
    QT_TRANSLATE_NOOP("yz::reason", "目标格式不支持源视频的编码"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 没有写出文件"),
    QT_TRANSLATE_NOOP("yz::reason", "输出的视频没有画面"),
    QT_TRANSLATE_NOOP("yz::reason", "保存的文件无法读取"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 无法启动"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 长时间没有输出，已被结束"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 异常退出"),
    QT_TRANSLATE_NOOP("yz::reason", "无法读取：文件为空、不完整或不是媒体文件"),
    QT_TRANSLATE_NOOP("yz::reason", "无法读取文件"),
    QT_TRANSLATE_NOOP("yz::reason", "这是一张图片，不是视频"),
    QT_TRANSLATE_NOOP("yz::reason", "文件里没有视频画面"),
    QT_TRANSLATE_NOOP("yz::reason", "文件里没有声音，无法转为音频"),
    QT_TRANSLATE_NOOP("yz::reason", "输出没有保留原视频的全部内容，原视频未删除"),
    QT_TRANSLATE_NOOP("yz::reason", "原视频无法删除：没有权限"),
    QT_TRANSLATE_NOOP("yz::reason", "原视频无法删除：磁盘只读"),
    QT_TRANSLATE_NOOP("yz::reason", "原视频无法删除"),
    QT_TRANSLATE_NOOP("yz::reason", "视频时长未知"),
    QT_TRANSLATE_NOOP("yz::reason", "减去的秒数不能是负数"),
    QT_TRANSLATE_NOOP("yz::reason", "不是普通文件（文件夹、管道、设备或套接字），不能作为视频打开"),
    QT_TRANSLATE_NOOP("yz::reason", "源文件的部分数据没有时间戳，无法原样复制到目标格式"),
    QT_TRANSLATE_NOOP("yz::reason", "源文件不完整（被截断或已损坏）"),
    // How a merge pair or a trim was made, and why it could not be made without an encode.
    QT_TRANSLATE_NOOP("yz::reason", "流复制，未重新编码"),
    QT_TRANSLATE_NOOP("yz::reason", "没有可连接的片段"),
    QT_TRANSLATE_NOOP("yz::reason", "无法读取视频参数"),
    QT_TRANSLATE_NOOP("yz::reason", "不是 H.264 视频"),
    QT_TRANSLATE_NOOP("yz::reason", "音视频轨道不同"),
    QT_TRANSLATE_NOOP("yz::reason", "画面参数不同"),
    QT_TRANSLATE_NOOP("yz::reason", "声音参数不同"),
    QT_TRANSLATE_NOOP("yz::reason", "找不到 ffprobe"),
    QT_TRANSLATE_NOOP("yz::reason", "连接失败"),
    QT_TRANSLATE_NOOP("yz::reason", "连接后时长不符"),
    QT_TRANSLATE_NOOP("yz::reason", "检查时解码出错"),
    QT_TRANSLATE_NOOP("yz::reason", "无法读取画面的关键帧"),
    QT_TRANSLATE_NOOP("yz::reason", "隔行扫描的视频"),
    QT_TRANSLATE_NOOP("yz::reason", "画面需要转正"),
    QT_TRANSLATE_NOOP("yz::reason", "画面参数无法匹配"),
    QT_TRANSLATE_NOOP("yz::reason", "剪下的部分没有画面"),
    QT_TRANSLATE_NOOP("yz::reason", "剪切点之后没有关键帧"),
    QT_TRANSLATE_NOOP("yz::reason", "结尾之前没有关键帧"),
    QT_TRANSLATE_NOOP("yz::reason", "关键帧之间的部分太短"),
    QT_TRANSLATE_NOOP("yz::reason", "分段失败"),
    QT_TRANSLATE_NOOP("yz::reason", "无法写入工作文件"),
    QT_TRANSLATE_NOOP("yz::reason", "第一帧与原视频不符"),
    QT_TRANSLATE_NOOP("yz::reason", "与其他画面编辑一起编码"),
    QT_TRANSLATE_NOOP("yz::reason", "与声音编辑一起编码"),
    QT_TRANSLATE_NOOP("yz::reason", "已停止"),
};

// Reasons that carry a name, a number or the tool's own words.
const char *const kReasonTemplates[] = {
    QT_TRANSLATE_NOOP("yz::reason", "%1 格式不支持 %2 编码"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 缺少 %1"),
    QT_TRANSLATE_NOOP("yz::reason", "%1 格式放不下：%2；原视频未删除"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg：%1"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 被外部结束（信号 %1）"),
    QT_TRANSLATE_NOOP("yz::reason", "片头片尾共减%1秒，不短于视频时长%2秒"),
    QT_TRANSLATE_NOOP("yz::reason", "ffmpeg 出错退出（退出码 %1）"),
    QT_TRANSLATE_NOOP("yz::reason", "无法用新文件替换“%1”"),
    QT_TRANSLATE_NOOP("yz::reason", "无法写入工作文件“%1”"),
    QT_TRANSLATE_NOOP("yz::reason", "输出文件名超过 %1 字节，文件系统不能保存；请换一个较短的文件名"),
    QT_TRANSLATE_NOOP("yz::reason", "重新编码（%1）"),
    QT_TRANSLATE_NOOP("yz::reason", "快速修减：重新编码 %1 帧，复制 %2 帧"),
    QT_TRANSLATE_NOOP("yz::reason", "修减：全部重新编码（%1）"),
    QT_TRANSLATE_NOOP("yz::reason", "帧数不符：%1，应为 %2"),
    QT_TRANSLATE_NOOP("yz::reason", "%1 编码失败，用 libx264 重新编码"),
};

// The words of the summary of what was done to the streams ("复制：视频 h264；重新编码：音频
// opus→aac"), longest first where one contains another.
const char *const kStreamWords[] = {
    QT_TRANSLATE_NOOP("yz::streams", "；只有声音，没有视频画面"),
    QT_TRANSLATE_NOOP("yz::streams", "；容器放不下："),
    QT_TRANSLATE_NOOP("yz::streams", "重新编码："),
    QT_TRANSLATE_NOOP("yz::streams", "复制："),
    QT_TRANSLATE_NOOP("yz::streams", "视频"),
    QT_TRANSLATE_NOOP("yz::streams", "音频"),
    QT_TRANSLATE_NOOP("yz::streams", "字幕"),
    QT_TRANSLATE_NOOP("yz::streams", "附件"),
    QT_TRANSLATE_NOOP("yz::streams", "封面"),
    QT_TRANSLATE_NOOP("yz::streams", "数据"),
    QT_TRANSLATE_NOOP("yz::streams", "；"),
    QT_TRANSLATE_NOOP("yz::streams", "，"),
};

const QString kFailedPrefix = QStringLiteral("失败：");

Language &installed() {
    static Language language = Language::Chinese;
    return language;
}

// The translators of the last installTranslations(), so that a change of language drops them.
QList<QPointer<QTranslator>> &ourTranslators() {
    static QList<QPointer<QTranslator>> list;
    return list;
}

bool installFrom(QCoreApplication &app, const QString &file, const QString &folder = QString()) {
    auto *translator = new QTranslator(&app);
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    ourTranslators().append(translator);
    return true;
}

// The translation of `text` when it is one of `texts` or matches one of `templates` ("%N"
// standing for any text, which is kept); empty when it is neither.
template <std::size_t Texts, std::size_t Templates>
QString translatedFrom(const char *context, const char *const (&texts)[Texts],
                       const char *const (&templates)[Templates], const QString &text) {
    const QByteArray source = text.toUtf8();
    for (const char *known : texts) {
        if (source == known)
            return QCoreApplication::translate(context, known);
    }
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const char *pattern : templates) {
        const QString templ = QString::fromUtf8(pattern);
        QString expression;
        qsizetype from = 0;
        for (auto it = placeholder.globalMatch(templ); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            expression += QRegularExpression::escape(templ.mid(from, m.capturedStart() - from)) +
                          QStringLiteral("(.+?)");
            from = m.capturedEnd();
        }
        expression += QRegularExpression::escape(templ.mid(from));
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text);
        if (!match.hasMatch())
            continue;
        QString result = QCoreApplication::translate(context, pattern);
        // A part that is itself one of the texts ("重新编码（画面参数不同）") is translated too.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
            const QString part = match.captured(i);
            const QString partText = translatedFrom(context, texts, templates, part);
            result = result.arg(partText.isEmpty() ? part : partText);
        }
        return result;
    }
    return QString();
}

QString translatedStatus(const QString &status) {
    return translatedFrom(kStatusContext, kStatusTexts, kStatusTemplates, status);
}

// The words of a summary of streams in the interface's language.
QString translatedStreams(QString text) {
    for (const char *word : kStreamWords)
        text.replace(QString::fromUtf8(word), QCoreApplication::translate("yz::streams", word));
    return text;
}

// One line of a note: a reason, or a summary of the streams, or (unknown) the line as it is.
QString translatedNoteLine(const QString &line) {
    // The streams a container cannot hold are named in the summary's words.
    static const QRegularExpression dropped(QStringLiteral("^(\\S+) 格式放不下：(.+)；原视频未删除$"));
    if (const QRegularExpressionMatch m = dropped.match(line); m.hasMatch())
        return QCoreApplication::translate("yz::reason", "%1 格式放不下：%2；原视频未删除")
            .arg(m.captured(1), translatedStreams(m.captured(2)));
    const QString text = translatedFrom("yz::reason", kReasonTexts, kReasonTemplates, line);
    if (!text.isEmpty())
        return text;
    if (!line.startsWith(QStringLiteral("复制：")) && !line.startsWith(QStringLiteral("重新编码：")))
        return line;
    return translatedStreams(line);
}

} // namespace

bool parseLanguage(const QString &text, Language *language) {
    const QString code = text.trimmed().toLower();
    if (code == QLatin1String("zh"))
        *language = Language::Chinese;
    else if (code == QLatin1String("en"))
        *language = Language::English;
    else
        return false;
    return true;
}

QString languageCode(Language language) {
    return language == Language::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

Language languageOfLocale(const QString &localeName) {
    // "C.UTF-8", "POSIX" and an unset locale name no language: the program's own is Chinese.
    const QString name = localeName.trimmed().section(u'.', 0, 0).section(u'@', 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return Language::Chinese;
    return name.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? Language::Chinese : Language::English;
}

Language chooseLanguage(const QString &setting, const QString &localeName) {
    Language language;
    if (parseLanguage(setting, &language))
        return language;
    return languageOfLocale(localeName);
}

QString systemLocaleName() {
    // The messages' locale, as the C library would choose it: LC_ALL before LC_MESSAGES before LANG.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QLocale::system().name();
}

bool installTranslations(QCoreApplication &app, Language language) {
    for (const QPointer<QTranslator> &translator : std::as_const(ourTranslators())) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    ourTranslators().clear();
    installed() = Language::Chinese;
    if (language == Language::Chinese) {
        // The program speaks Chinese already; only Qt's own texts need a translation.
        installFrom(app, QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return true;
    }
    // Qt's own texts are English already. An installed translation beside the program (a
    // distributor's update) goes before the one compiled in.
    const QString installedFolder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/yanzhou/translations");
    if (!installFrom(app, QStringLiteral("yanzhou_en"), installedFolder) &&
        !installFrom(app, QStringLiteral(":/i18n/yanzhou_en.qm")))
        return false;
    installed() = Language::English;
    return true;
}

Language currentLanguage() {
    return installed();
}

QString displayStatus(const QString &status) {
    if (status.isEmpty() || installed() == Language::Chinese)
        return status;
    QString text = translatedStatus(status);
    if (!text.isEmpty())
        return text;
    if (status.startsWith(kFailedPrefix) && status.size() > kFailedPrefix.size()) {
        const QString step = status.mid(kFailedPrefix.size());
        const QString stepText = translatedStatus(step);
        return QCoreApplication::translate("yz::status", "失败：%1")
            .arg(stepText.isEmpty() ? step : stepText);
    }
    return status;
}

QString displayReason(const QString &reason) {
    if (reason.isEmpty() || installed() == Language::Chinese)
        return reason;
    QStringList lines = reason.split(u'\n');
    for (QString &line : lines)
        line = translatedNoteLine(line);
    return lines.join(u'\n');
}

} // namespace yz
