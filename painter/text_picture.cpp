#include "painter/text_picture.h"

#include "jobs/clip/font_list.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace yz {

namespace {

// The smallest rectangle holding every pixel that is not wholly transparent; empty when none.
QRect inkRect(const QImage &image) {
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage transparentImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Pixels are pixels: no scaling of the screen reaches a picture painted in memory.
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    return image;
}

// The chosen font's first face (the one the filter opens), then, for the characters it lacks,
// the system's fonts that fontconfig finds for them.
QFont subtitleFont(const TextPictureRequest &request, QString *problem) {
    const FontFaceName face = firstFaceName(request.fontFile);
    if (face.family.isEmpty()) {
        *problem = QStringLiteral("“%1”不是字体文件").arg(request.fontFile);
        return {};
    }
    // A font file outside the system's folders is made known for this drawing (a file the
    // system knows already is the same face either way).
    QFontDatabase::addApplicationFont(request.fontFile);
    QFont font;
    font.setFamilies(QStringList{face.family} + fallbackFamilies(request.fontFile, request.text));
    font.setStyleName(face.style);
    // The filter's size is the em in pixels, whatever the screen's resolution.
    font.setPixelSize(request.pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// One line laid out left to right, as the filter orders a line (its mixed scripts each in
// their own direction within it).
struct Line {
    std::unique_ptr<QTextLayout> layout;
    QTextLine line;
    int top = 0;    // its highest ink above the baseline (positive up)
    int bottom = 0; // its lowest ink, below the baseline negative
    bool inked = false;
};

Line layOut(const QString &text, const QFont &font) {
    Line laid;
    laid.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    laid.line = laid.layout->createLine();
    laid.layout->endLayout();
    return laid;
}

} // namespace

TextPicture drawTextPicture(const TextPictureRequest &request) {
    TextPicture picture;
    const QFont font = subtitleFont(request, &picture.problem);
    if (!picture.problem.isEmpty())
        return picture;

    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<Line> lines;
    // Room around a line for what reaches out of its box: accents, swashes, the shadow.
    const int pad = request.pixelSize + std::abs(request.shadow) + 8;
    double widest = 0;
    int highest = 0;
    int lowest = 0;
    for (const QString &part : text.split(u'\n')) {
        Line laid = layOut(part, font);
        widest = std::max(widest, double(laid.line.horizontalAdvance()));
        // The ink of the line alone tells how far it reaches above and below its baseline.
        const int baseline = pad + int(std::ceil(laid.line.ascent()));
        QImage alone =
            transparentImage(QSize(int(std::ceil(laid.line.horizontalAdvance())) + 2 * pad,
                                   int(std::ceil(laid.line.ascent() + laid.line.descent())) + 2 * pad));
        {
            QPainter painter(&alone);
            laid.line.draw(&painter, QPointF(pad, baseline - laid.line.ascent()));
        }
        const QRect ink = inkRect(alone);
        if (!ink.isEmpty()) {
            laid.inked = true;
            laid.top = baseline - ink.top();
            laid.bottom = baseline - (ink.bottom() + 1);
            highest = std::max(highest, laid.top);
            lowest = std::min(lowest, laid.bottom);
        }
        lines.push_back(std::move(laid));
    }
    picture.textWidth = int(std::lround(widest));
    // As the filter measures it: over every glyph of the text, the baseline counted in.
    picture.lineHeight = highest - lowest;

    // Every line on one canvas, each baseline one line height below the one before; the
    // filter's (x, y) at (pad, pad).
    const QSize canvas(int(std::ceil(widest)) + 2 * pad, int(lines.size()) * picture.lineHeight + 2 * pad);
    QImage drawn = transparentImage(canvas);
    {
        QPainter painter(&drawn);
        painter.setPen(request.colour);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const double baseline = pad + highest + double(k) * picture.lineHeight;
            lines[k].line.draw(&painter, QPointF(pad, baseline - lines[k].line.ascent()));
        }
    }
    // The shadow: the text's shape in black, shifted down (or up), under the text.
    QImage whole = transparentImage(canvas);
    {
        QPainter painter(&whole);
        if (request.shadow != 0) {
            QImage shadow = drawn;
            {
                QPainter black(&shadow);
                black.setCompositionMode(QPainter::CompositionMode_SourceIn);
                black.fillRect(shadow.rect(), Qt::black);
            }
            painter.drawImage(QPoint(0, request.shadow), shadow);
        }
        painter.drawImage(QPoint(0, 0), drawn);
    }
    const QRect ink = inkRect(whole);
    if (ink.isEmpty()) {
        // Nothing to see (blanks, or characters no font has): a clear pixel, placed anywhere.
        picture.image = transparentImage(QSize(1, 1));
        return picture;
    }
    picture.image = whole.copy(ink);
    picture.origin = QPoint(pad, pad) - ink.topLeft();
    return picture;
}

} // namespace yz
