#include "cli/cli_args.h"
#include "cli/clip_command.h"
#include "cli/commands.h"
#include "cli/merge_command.h"
#include "tool/raw_names.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("yanzhou-cli"));

    // From the bytes, so that a file name that is not valid text still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(yz::pathForBytes(QByteArray(argv[i])));
    const yz::cli::Command command = yz::cli::parseArguments(arguments);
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
