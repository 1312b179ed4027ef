#include "app/language_menu.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/theme.h"
#include "app/window_activation.h"
#include "tool/interrupts.h"
#include "tool/language.h"
#include "tool/language_option.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/settings_keys.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

namespace {

// What the command line asks beside the window: the paths to add to the conversion list
// and an optional interface language ("--lang zh|en", over the setting and the locale).
struct StartArguments {
    QStringList paths;
    QString language;
    QString error;
};

StartArguments readArguments(const QStringList &arguments) {
    StartArguments start;
    const yz::LanguageOption option = yz::takeLanguageOption(arguments);
    start.language = option.language;
    bool onlyPaths = false;
    for (const QString &arg : option.rest) {
        if (onlyPaths || !arg.startsWith(u'-'))
            start.paths << arg;
        else if (arg == QLatin1String("--"))
            onlyPaths = true;
        else
            start.error = QStringLiteral("unknown option \"%1\"").arg(arg);
    }
    if (option.missingValue)
        start.error = QStringLiteral("unknown option \"--lang\"");
    yz::Language language;
    if (!start.language.isEmpty() && !yz::parseLanguage(start.language, &language))
        start.error = QStringLiteral("--lang takes zh or en");
    return start;
}

} // namespace

int main(int argc, char *argv[]) {
    // Answered before the application object, which needs a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--lang") == 0) {
            ++i; // its value
            continue;
        }
        // An option of this program's that it does not know is said without a display too (Qt's
        // own options, which the application object takes, have one dash).
        if (std::strncmp(argv[i], "--", 2) == 0 && std::strncmp(argv[i], "--lang=", 7) != 0 &&
            std::strcmp(argv[i], "--version") != 0 && std::strcmp(argv[i], "--help") != 0) {
            std::fprintf(stderr, "yanzhou: unknown option \"%s\"\nTry \"yanzhou --help\".\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("yanzhou %s\n", YANZHOU_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: yanzhou [--lang zh|en] [PATH...]\n"
                        "Starts the window, or brings the running one forward. The paths (videos or\n"
                        "folders) are added to the conversion list.\n"
                        "  --lang zh|en  interface language for this start (default: the language\n"
                        "                chosen in the window, otherwise the system's locale;\n"
                        "                Chinese when the locale names no language, as C does)\n"
                        "  --version     prints the version\n");
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yanzhou"));
    QApplication::setApplicationVersion(QStringLiteral(YANZHOU_VERSION));
    const StartArguments start = readArguments(QCoreApplication::arguments().mid(1));
    if (!start.error.isEmpty()) {
        std::fprintf(stderr, "yanzhou: %s\nTry \"yanzhou --help\".\n", start.error.toUtf8().constData());
        return 2;
    }

    // Destroyed after the window and the single-instance name below: a start of the program
    // again (the window asked for it in another language) then finds neither.
    yz::Relauncher relauncher;
    // One window per user and run directory: a later start hands its paths over and ends.
    yz::SingleInstance instance(yz::SingleInstance::keyFor(yz::runDirectory()));
    if (instance.sendToRunning(start.paths))
        return 0;
    if (!instance.listen()) {
        // Another start won the race for the name meanwhile.
        if (instance.sendToRunning(start.paths))
            return 0;
        std::fprintf(stderr, "yanzhou: could not register this window as the running one\n");
    }

    // The settings file's place is fixed before anything reads it.
    yz::ensureFolder(yz::parentFolder(yz::settingsPath()));
    const QString chosen =
        start.language.isEmpty() ? yz::readSetting(yz::settingKeys::language()) : start.language;
    yz::installTranslations(app, yz::chooseLanguage(chosen, yz::systemLocaleName()));
    yz::applyTheme(app);

    yz::MainWindow window;
    // A closed terminal, the session's end or a kill request quit the way the tray's quit does:
    // the window ends its tools and removes their unfinished outputs before the program goes.
    yz::Interrupts interrupts;
    QObject::connect(&interrupts, &yz::Interrupts::interrupted, &window,
                     &yz::MainWindow::quitWithoutQuestion);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     &yz::MainWindow::quitWithoutQuestion);
    QObject::connect(&instance, &yz::SingleInstance::activated, &window,
                     [&window](const QStringList &paths) { yz::bringForward(window, paths); });
    window.show();
    if (!start.paths.isEmpty())
        yz::bringForward(window, start.paths);
    const int code = app.exec();
    if (window.reopenRequested())
        relauncher.arm();
    return code;
}
