#pragma once

#include <QObject>

class QSocketNotifier;

namespace yz {

/// Turns Ctrl+C (SIGINT), SIGTERM, SIGHUP (a closed terminal, the session's end) and SIGQUIT
/// into a signal of the event loop, so that the program ends its tools and removes what they
/// left before it goes. The signal handler only writes one byte into a pipe; the loop reads
/// it, so nothing else runs in the handler. While an instance lives, SIGPIPE is ignored: a
/// closed output pipe then fails a write instead of ending the program without its clean-up.
/// One instance at a time.
class Interrupts final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Interrupts)

public:
    explicit Interrupts(QObject *parent = nullptr);
    ~Interrupts() override;

    /// Takes part in the terminal's job control (POSIX): a Ctrl+Z (SIGTSTP) becomes
    /// suspendRequested() instead of stopping the program at once, so that it can suspend its
    /// tools first (they run in process groups of their own, out of the terminal's reach); a
    /// SIGCONT (fg, bg) becomes continued(). No effect elsewhere.
    void takeJobControl();
    /// Stops this program as a Ctrl+Z would have, until a SIGCONT; returns once it goes on
    /// (at once where there is no job control, or when the system ignores the stop).
    static void stopThisProgram();

Q_SIGNALS:
    /// A Ctrl+C (`terminate` false) or a request to end at once (`terminate` true: SIGTERM,
    /// SIGHUP, SIGQUIT) arrived.
    void interrupted(bool terminate);
    /// A Ctrl+Z arrived (after takeJobControl()).
    void suspendRequested();
    /// The program goes on after a stop (after takeJobControl()).
    void continued();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace yz
