// The program entry: the command line when given options, else the main
// window over the simulation and the event loop.
#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "core/session.h"
#include "scenario/filenametext.h"
#include "scenario/savefile.h"
#include "teaching/lesson.h"
#include "ui/mainwindow.h"
#include "ui/settingsorigin.h"

namespace {

constexpr const char* kNoDisplay =
    "pid-controller-model: no display was found, so the window cannot open. Run a scenario "
    "without one with --run FILE (see --help), or start the program on a desktop.\n";

// Standard output closed, and the exit status: a write that failed, on a
// full disk say, is a failure the status must show.
int CloseOutput(int status)
{
    if (!std::cout.good()) {
        return status;  // the command line has said why already
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
        std::cerr << "pid-controller-model: cannot write the output: "
                  << pidmodel::DescribeStreamFailure(errno).toStdString() << '\n';
        return pidmodel::kExitUsage;
    }
    return status;
}

// Whether the environment names a display the toolkit could open.
bool DisplayNamed()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// While the toolkit starts, a fatal message means it found no display it can
// use; what it says before that is kept until it has started.
bool starting = true;
std::string startMessages;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg && starting) {
        std::cerr << kNoDisplay;
        std::_Exit(pidmodel::kExitUsage);
    }
    startMessages += message.toStdString() + '\n';
}

// The toolkit's messages during a headless command, kept until it ends.
std::string headlessMessages;

void OnHeadlessMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    headlessMessages += message.toStdString() + '\n';
    if (type == QtFatalMsg) {
        std::cerr << headlessMessages;
        std::abort();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto refused = pidmodel::NonUtf8Argument(arguments)) {
        std::cerr << "pid-controller-model: " << *refused << '\n';
        return pidmodel::kExitUsage;
    }
    if (arguments.size() > 1 && !pidmodel::WantsCommandLine(arguments)) {
        std::cerr << "pid-controller-model: give one scenario file to open, or options (see "
                     "--help)\n";
        return pidmodel::kExitUsage;
    }
    if (pidmodel::WantsCommandLine(arguments)) {
        // No application object: the command line needs no display. What the
        // toolkit says on the way (a report's fonts, say) is said only where
        // the command fails (status 2); a verdict of 1 is no failure of it.
        qInstallMessageHandler(OnHeadlessMessage);
        const int status = CloseOutput(pidmodel::RunCommandLine(arguments, std::cout, std::cerr));
        if (status == pidmodel::kExitUsage) {
            std::cerr << headlessMessages;
        }
        return status;
    }
    if (!DisplayNamed()) {
        std::cerr << kNoDisplay;
        return pidmodel::kExitUsage;
    }
    const QtMessageHandler previous = qInstallMessageHandler(OnToolkitMessage);
    QApplication app(argc, argv);
    starting = false;
    qInstallMessageHandler(previous);
    std::cerr << startMessages;
    pidmodel::AdoptEarlierSettings("PID Controller Model");
    QApplication::setDesktopFileName("pid-controller-model");
    pidmodel::Session session;
    pidmodel::MainWindow window(session);
    window.show();
    if (!arguments.empty()) {
        // As "Open Scenario…" or the panel's "Open Lesson…" opens it, a
        // refusal shown in the window.
        const QString path = QString::fromUtf8(arguments.front());
        if (path.endsWith(pidmodel::kLessonSuffix)) {
            window.OpenLesson(path);
        } else {
            window.OpenScenario(path);
        }
    }
    return QApplication::exec();
}
