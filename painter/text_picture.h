#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

// The subtitle drawn as ffmpeg's subtitle filter draws it with one font (the same pixel size,
// the same measures: the text's advance, the height from its highest to its lowest ink, the
// shadow below it), with every character the font lacks taken from the system's other fonts,
// scripts shaped and colour emoji in colour. Needs a QGuiApplication.
namespace yz {

struct TextPictureRequest {
    QString fontFile;   ///< the chosen font; its first face draws what it can
    int pixelSize = 35; ///< the em in pixels, as the filter's fontsize
    QColor colour = QColor(255, 255, 0);
    int shadow = 0; ///< the black shadow's downward offset in pixels (negative: upward)
    QString text;   ///< one line, or several separated by line feeds
};

struct TextPicture {
    QImage image;       ///< the drawn text on transparency, cut to its ink
    int textWidth = 0;  ///< the widest line's advance (the filter's tw)
    int lineHeight = 0; ///< one line's height from the highest ink to the lowest (line_h)
    QPoint origin;      ///< where the filter's (x, y) falls in the image: the pen's start, the top
    QString problem;    ///< why nothing could be drawn; empty when drawn
};

TextPicture drawTextPicture(const TextPictureRequest &request);

} // namespace yz
