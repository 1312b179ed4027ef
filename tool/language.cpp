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
    QT_TRANSLATE_NOOP("yz::status", "任务完成"),     QT_TRANSLATE_NOOP("yz::status", ">任务完成<"),
    QT_TRANSLATE_NOOP("yz::status", "输入输出错误"), QT_TRANSLATE_NOOP("yz::status", "文件不存在"),
    QT_TRANSLATE_NOOP("yz::status", "正常运行"),     QT_TRANSLATE_NOOP("yz::status", "正在转换"),
    QT_TRANSLATE_NOOP("yz::status", "转换失败"),     QT_TRANSLATE_NOOP("yz::status", "正在合并"),
    QT_TRANSLATE_NOOP("yz::status", "已停止"),       QT_TRANSLATE_NOOP("yz::status", "转码"),
    QT_TRANSLATE_NOOP("yz::status", "缩放"),         QT_TRANSLATE_NOOP("yz::status", "连接"),
    QT_TRANSLATE_NOOP("yz::status", "封装"),         QT_TRANSLATE_NOOP("yz::status", "正在转码"),
    QT_TRANSLATE_NOOP("yz::status", "转码成功"),     QT_TRANSLATE_NOOP("yz::status", "正在保存"),
    QT_TRANSLATE_NOOP("yz::status", "修减片断中"),   QT_TRANSLATE_NOOP("yz::status", "修减完成"),
    QT_TRANSLATE_NOOP("yz::status", "正在改帧速率"), QT_TRANSLATE_NOOP("yz::status", "帧速率已改好"),
    QT_TRANSLATE_NOOP("yz::status", "正在锐化视频"), QT_TRANSLATE_NOOP("yz::status", "视频已锐化"),
    QT_TRANSLATE_NOOP("yz::status", "正在去色"),     QT_TRANSLATE_NOOP("yz::status", "视频已去色"),
    QT_TRANSLATE_NOOP("yz::status", "正在去声音"),   QT_TRANSLATE_NOOP("yz::status", "视频已无声"),
    QT_TRANSLATE_NOOP("yz::status", "添加闪烁光晕"), QT_TRANSLATE_NOOP("yz::status", "闪烁光晕已加"),
    QT_TRANSLATE_NOOP("yz::status", "正在水平翻转"), QT_TRANSLATE_NOOP("yz::status", "已水平翻转"),
    QT_TRANSLATE_NOOP("yz::status", "正在垂直翻转"), QT_TRANSLATE_NOOP("yz::status", "已垂直翻转"),
    QT_TRANSLATE_NOOP("yz::status", "顺时转90度"),   QT_TRANSLATE_NOOP("yz::status", "已顺时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "逆时转90度"),   QT_TRANSLATE_NOOP("yz::status", "已逆时转90度"),
    QT_TRANSLATE_NOOP("yz::status", "添加渐入效果"), QT_TRANSLATE_NOOP("yz::status", "已添加渐入"),
    QT_TRANSLATE_NOOP("yz::status", "添加色彩变幻"), QT_TRANSLATE_NOOP("yz::status", "色彩变幻已加"),
    QT_TRANSLATE_NOOP("yz::status", "添加光晕效果"), QT_TRANSLATE_NOOP("yz::status", "已添加光晕"),
    QT_TRANSLATE_NOOP("yz::status", "正在添加字幕"), QT_TRANSLATE_NOOP("yz::status", "添加字幕成功"),
    QT_TRANSLATE_NOOP("yz::status", "正在合并音频"), QT_TRANSLATE_NOOP("yz::status", "已合并音频"),
    QT_TRANSLATE_NOOP("yz::status", "正在去水印"),   QT_TRANSLATE_NOOP("yz::status", "已去水印"),
    QT_TRANSLATE_NOOP("yz::status", "添加图片水印"), QT_TRANSLATE_NOOP("yz::status", "已加图片水印"),
    QT_TRANSLATE_NOOP("yz::status", "添加上下图片"), QT_TRANSLATE_NOOP("yz::status", "上下图片已加"),
    QT_TRANSLATE_NOOP("yz::status", "正在改尺寸"),   QT_TRANSLATE_NOOP("yz::status", "尺寸已改"),
    QT_TRANSLATE_NOOP("yz::status", "正在虚化背景"), QT_TRANSLATE_NOOP("yz::status", "背景已虚化"),
};

// Statuses that carry a path or a name: "%1" stands for it.
const char *const kStatusTemplates[] = {
    QT_TRANSLATE_NOOP("yz::status", "%1 不存在"),
    QT_TRANSLATE_NOOP("yz::status", "无法创建保存位置“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法创建工作文件夹“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法把字体文件复制到“%1”。"),
    QT_TRANSLATE_NOOP("yz::status", "无法修减片断：片头片尾共减%1秒，不短于视频时长%2秒"),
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

QString translated(const char *source) {
    return QCoreApplication::translate(kStatusContext, source);
}

QString translatedStatus(const QString &status) {
    const QByteArray source = status.toUtf8();
    for (const char *text : kStatusTexts) {
        if (source == text)
            return translated(text);
    }
    for (const char *pattern : kStatusTemplates) {
        // "%N" stands for any text; the rest must match as it is.
        const QString templ = QString::fromUtf8(pattern);
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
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
            QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(status);
        if (!match.hasMatch())
            continue;
        QString text = translated(pattern);
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            text = text.arg(match.captured(i));
        return text;
    }
    return QString();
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
    return localeName.trimmed().startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? Language::Chinese
                                                                                     : Language::English;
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

} // namespace yz
