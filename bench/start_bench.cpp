// The window's first picture: from the program's start (its exec) to the
// end of the first paint of its window, beside a bare Qt window of the main
// window's size started the same way, each a fresh process, in turn.
// Usage: start_bench [ROUNDS]   (5 unless told; on the display given, e.g.
// under Xvfb, or QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/session.h"
#include "ui/icon.h"
#include "ui/mainwindow.h"
#include "ui/shippedfiles.h"

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Prints the time once the first paint of any widget has been handled, and quits.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("%.3f\n", Now());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::lightGray); }
};

int Show(int argc, char** argv, bool program)
{
    const double started = Now();
    QApplication app(argc, argv);
    FirstPaint first;
    app.installEventFilter(&first);
    pidmodel::Session session;
    std::unique_ptr<QWidget> window;
    if (qEnvironmentVariableIsSet("START_BENCH_PARTS")) {
        const auto timed = [](const char* what, auto part) {
            const double from = Now();
            part();
            std::fprintf(stderr, "  %s: %.2f ms\n", what, Now() - from);
        };
        timed("the shipped examples' titles", [] { (void)pidmodel::ShippedExamples(); });
        timed("the shipped lessons' titles", [] { (void)pidmodel::ShippedLessonFiles(); });
        timed("the window's icon", [] { (void)pidmodel::WrenchIcon().pixmap(64); });
    }
    const double made = Now();
    if (program) {
        window = std::make_unique<pidmodel::MainWindow>(session);
        if (qEnvironmentVariableIsSet("START_BENCH_PARTS")) {
            std::fprintf(stderr, "the application %.1f ms after main, the window made in %.1f ms\n",
                         made - started, Now() - made);
        }
    } else {
        window = std::make_unique<BareWindow>();
        window->resize(661, 530);  // the main window's size
    }
    window->show();
    return QApplication::exec();
}

// ms from the exec of a fresh process of `kind` to its first paint.
double Started(const char* self, const char* kind)
{
    int pipe_[2];
    if (pipe(pipe_) != 0) {
        return -1;
    }
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_[1], STDOUT_FILENO);
        close(pipe_[0]);
        execl(self, self, kind, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_[1]);
    char line[64] = {};
    const ssize_t got = read(pipe_[0], line, sizeof line - 1);
    close(pipe_[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got > 0 ? std::stod(line) - start : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "window" || std::string(argv[1]) == "bare")) {
        return Show(argc, argv, std::string(argv[1]) == "window");
    }
    const int rounds = argc > 1 ? std::max(1, std::stoi(argv[1])) : 5;
    std::vector<double> program;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
        program.push_back(Started("/proc/self/exe", "window"));
        bare.push_back(Started("/proc/self/exe", "bare"));
    }
    const double p = Median(program);
    const double b = Median(bare);
    std::printf(
        "first paint, the median of %d rounds: the window %.1f ms, the bare window %.1f ms, "
        "%.2fx\n",
        rounds, p, b, p / b);
    return 0;
}
