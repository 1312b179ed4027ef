// Writes the program's icon (the window's picture, drawn at each size) as PNG files into a hicolor icon theme
// tree for installation: <folder>/hicolor/<N>x<N>/apps/yanzhou.png for every size given after the folder.

#include "app/pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: write_icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (const QString &sizeText : args.mid(1)) {
        const int size = sizeText.toInt();
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(args.first()).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) ||
            !yz::initPicture(size).save(folder + QStringLiteral("/yanzhou.png"), "PNG")) {
            std::fprintf(stderr, "write_icons: cannot write the %s pixel icon into %s\n",
                         sizeText.toUtf8().constData(), folder.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
