#include "app/main_window.h"
#include "app/theme.h"
#include "tool/interrupts.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yanzhou"));
    yz::applyTheme(app);

    // The settings file's place is fixed before anything reads it.
    yz::ensureFolder(yz::parentFolder(yz::settingsPath()));

    yz::MainWindow window;
    // A closed terminal, the session's end or a kill request quit the way the tray's quit does:
    // the window ends its tools and removes their unfinished outputs before the program goes.
    yz::Interrupts interrupts;
    QObject::connect(&interrupts, &yz::Interrupts::interrupted, &window,
                     &yz::MainWindow::quitWithoutQuestion);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     &yz::MainWindow::quitWithoutQuestion);
    window.show();
    return app.exec();
}
