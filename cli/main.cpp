#include "cli/cli_args.h"
#include "cli/clip_command.h"
#include "cli/commands.h"
#include "cli/merge_command.h"
#include "tool/language.h"
#include "tool/language_option.h"
#include "tool/raw_names.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The options of every command: "--version", and "--lang zh|en" (anywhere before a "--"),
// which makes the result lines' statuses English with "en"; they stay Chinese by default,
// whatever the locale, for the scripts that read them.
struct GlobalOptions {
    bool version = false;
    QString language;
    QString error;
    QStringList rest;
};

GlobalOptions takeGlobalOptions(const QStringList &arguments) {
    GlobalOptions options;
    const yz::LanguageOption option = yz::takeLanguageOption(arguments);
    options.language = option.language;
    options.rest = option.rest;
    // "--version" before any other word; after one it is that command's word.
    while (!options.rest.isEmpty() && options.rest.constFirst() == QLatin1String("--version")) {
        options.version = true;
        options.rest.removeFirst();
    }
    if (option.missingValue)
        options.error = QStringLiteral("--lang needs zh or en");
    yz::Language language;
    if (options.error.isEmpty() && !options.language.isEmpty() &&
        !yz::parseLanguage(options.language, &language))
        options.error =
            QStringLiteral("unknown language \"%1\" for --lang: use zh or en").arg(options.language);
    return options;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("yanzhou-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YANZHOU_VERSION));

    // From the bytes, so that a file name that is not valid text still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(yz::pathForBytes(QByteArray(argv[i])));
    const GlobalOptions global = takeGlobalOptions(arguments);
    if (!global.error.isEmpty()) {
        std::fprintf(stderr, "yanzhou-cli: %s\nTry \"yanzhou-cli --help\".\n",
                     global.error.toUtf8().constData());
        return 2;
    }
    if (global.version) {
        std::printf("yanzhou-cli %s\n", YANZHOU_VERSION);
        return 0;
    }
    yz::Language language;
    if (yz::parseLanguage(global.language, &language) && language == yz::Language::English &&
        !yz::installTranslations(app, language))
        std::fputs("yanzhou-cli: the English texts could not be loaded; statuses stay Chinese\n", stderr);

    const yz::cli::Command command = yz::cli::parseArguments(global.rest);
    int status = 2;
    switch (command.kind) {
    case yz::cli::Command::Kind::Help:
        std::fputs(yz::cli::helpText().toUtf8().constData(), stdout);
        return 0;
    case yz::cli::Command::Kind::UsageError:
        std::fprintf(stderr, "yanzhou-cli: %s\nTry \"yanzhou-cli --help\".\n",
                     command.error.toUtf8().constData());
        return 2;
    case yz::cli::Command::Kind::Convert:
        status = yz::cli::runConvert(command);
        break;
    case yz::cli::Command::Kind::Info:
        status = yz::cli::runInfo(command);
        break;
    case yz::cli::Command::Kind::Clip:
        status = yz::cli::runClip(command.rest);
        break;
    case yz::cli::Command::Kind::Merge:
        status = yz::cli::runMerge(command.rest);
        break;
    }
    // No tool process may outlive the program.
    yz::toolProcesses::shutDown();
    return status;
}
