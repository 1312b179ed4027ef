// yanzhou-draw-text: draws a subtitle into a transparent PNG for the clip job, which lays it
// over the video where ffmpeg's subtitle filter would draw the text. The job runs it as it
// runs ffmpeg; it is a program of its own so that neither the job nor yanzhou-cli needs a
// graphical application object.
//
//   yanzhou-draw-text --font FILE --size PX --colour RRGGBB --shadow N [--out FILE.png] -- TEXT
//
// Prints "text-picture text-width=TW line-height=LH origin-x=X origin-y=Y" and ends with 0;
// without --out it measures only. A problem is one line on standard error and the status 1;
// a wrong call the status 2.

#include "painter/text_picture.h"

#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct Call {
    yz::TextPictureRequest request;
    QString out;
};

std::optional<int> number(const char *text) {
    bool ok = false;
    const int value = QString::fromUtf8(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The call, or an error text.
std::optional<Call> readCall(int argc, char *argv[], QString *error) {
    Call call;
    bool text = false;
    bool font = false;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (std::strcmp(word, "--") == 0 && i + 1 < argc) {
            call.request.text = QString::fromUtf8(argv[++i]);
            text = true;
            continue;
        }
        if (i + 1 >= argc) {
            *error = QStringLiteral("%1 needs a value").arg(QString::fromUtf8(word));
            return std::nullopt;
        }
        const char *value = argv[++i];
        std::optional<int> n;
        if (std::strcmp(word, "--font") == 0) {
            call.request.fontFile = QString::fromUtf8(value);
            font = true;
        } else if (std::strcmp(word, "--out") == 0) {
            call.out = QString::fromUtf8(value);
        } else if (std::strcmp(word, "--size") == 0 && (n = number(value)) && *n >= 1 && *n <= 4096) {
            call.request.pixelSize = *n;
        } else if (std::strcmp(word, "--shadow") == 0 && (n = number(value)) && std::abs(*n) <= 1000) {
            call.request.shadow = *n;
        } else if (std::strcmp(word, "--colour") == 0 && std::strlen(value) == 6 &&
                   QColor::isValidColorName(QLatin1Char('#') + QString::fromUtf8(value))) {
            call.request.colour = QColor::fromString(QLatin1Char('#') + QString::fromUtf8(value));
        } else {
            *error = QStringLiteral("unknown option or bad value: %1 %2")
                         .arg(QString::fromUtf8(word), QString::fromUtf8(value));
            return std::nullopt;
        }
    }
    if (!font || !text) {
        *error = QStringLiteral("usage: yanzhou-draw-text --font FILE --size PX --colour RRGGBB --shadow N "
                                "[--out FILE.png] -- TEXT");
        return std::nullopt;
    }
    return call;
}

} // namespace

int main(int argc, char *argv[]) {
    QString error;
    const std::optional<Call> call = readCall(argc, argv, &error);
    if (!call) {
        std::fprintf(stderr, "yanzhou-draw-text: %s\n", error.toUtf8().constData());
        return 2;
    }
    // Drawn in memory only: no display is needed or used. Qt's own options are not read from
    // the call, so that a text such as "-reverse" stays text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The subtitle filter knows no screen: a scaled one would change how the glyphs are fitted
    // to the pixels (Qt leaves hinting off on scaled screens), so no scaling reaches the picture.
    for (const char *scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                                "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"})
        qunsetenv(scaling);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    const yz::TextPicture picture = yz::drawTextPicture(call->request);
    if (!picture.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", picture.problem.toUtf8().constData());
        return 1;
    }
    if (!call->out.isEmpty()) {
        QSaveFile file(call->out);
        if (!file.open(QIODevice::WriteOnly) ||
            !picture.image.convertToFormat(QImage::Format_ARGB32).save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "cannot write %s: %s\n", call->out.toUtf8().constData(),
                         file.errorString().toUtf8().constData());
            return 1;
        }
    }
    std::printf("text-picture text-width=%d line-height=%d origin-x=%d origin-y=%d\n", picture.textWidth,
                picture.lineHeight, picture.origin.x(), picture.origin.y());
    return 0;
}
