// What the Tuning Lab costs while a gain changes: the whole process's CPU,
// every thread counted, over a stretch of the window's own event loop with
// the Kp bar taking key presses, with the lab closed and open on each of its
// tabs. Two ways of pressing: the Up key held, as an X server repeats it
// (a first press, then 25 a second after 660 ms; the gain reaches its top
// within two seconds and stays there), and the Up and Down keys in turn every
// 50 ms, which keeps the gain changing the whole time.
// Usage: lab_bench [SECONDS [CASE]]   (10 s unless told; CASE: closed, or a
// tab's number, 0 to 2, to measure that case alone; the offscreen platform)
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "core/session.h"
#include "display/livesession.h"
#include "ui/mainwindow.h"
#include "ui/objectnames.h"
#include "ui/tuninglab.h"

namespace {

constexpr int kRepeatDelayMs = 660;    // the X server's default
constexpr int kRepeatIntervalMs = 40;  // 25 a second
constexpr int kAlternateIntervalMs = 50;
constexpr int kSettleMs = 2000;  // the window and the lab's first work, before measuring

enum class Keys { Held, Alternate };

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Press(QScrollBar& bar, Qt::Key key, bool repeated)
{
    QCoreApplication::postEvent(&bar,
                                new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, {}, repeated));
    QCoreApplication::postEvent(
        &bar, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, {}, repeated));
}

// The share of one core the process uses over `seconds` of key presses on
// the Kp bar, the lab open on `tab` (none: closed).
double CpuShare(std::optional<int> tab, Keys keys, int seconds)
{
    pidmodel::Session session;
    auto window = std::make_unique<pidmodel::MainWindow>(session);
    window->show();
    window->activateWindow();
    window->live().Timer1().start();
    if (tab) {
        window->findChild<QPushButton*>(pidmodel::kTuningLabButtonName)->click();
        window->tuningLab()->findChild<QTabWidget*>("LabViews")->setCurrentIndex(*tab);
    }
    RunFor(kSettleMs);
    auto* bar = window->findChild<QScrollBar*>(pidmodel::kKpBarName);
    int presses = 0;
    QTimer presser;
    const auto press = [&] {
        if (keys == Keys::Alternate) {
            Press(*bar, presses % 2 == 0 ? Qt::Key_Up : Qt::Key_Down, false);
        } else {
            Press(*bar, Qt::Key_Up, presses > 0);
        }
        ++presses;
    };
    QObject::connect(&presser, &QTimer::timeout, press);
    const double start = ProcessSeconds();
    if (keys == Keys::Held) {
        press();
        QTimer::singleShot(kRepeatDelayMs, [&] { presser.start(kRepeatIntervalMs); });
    } else {
        presser.start(kAlternateIntervalMs);
    }
    RunFor(seconds * 1000);
    presser.stop();
    const double used = ProcessSeconds() - start;
    return 100.0 * used / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::stoi(argv[1])) : 10;
    const std::string only = argc > 2 ? argv[2] : "";
    const char* tabs[] = {"Frequency response", "Gain map", "Tune"};
    for (const Keys keys : {Keys::Held, Keys::Alternate}) {
        std::printf("%s, %d s:\n", keys == Keys::Held ? "Up held" : "Up and Down in turn", seconds);
        const double closed =
            only.empty() || only == "closed" ? CpuShare(std::nullopt, keys, seconds) : 0.0;
        std::printf("  lab closed               %6.2f %% of one core\n", closed);
        for (int tab = 0; tab < 3; ++tab) {
            if (!only.empty() && only != std::to_string(tab)) {
                continue;
            }
            const double open = CpuShare(tab, keys, seconds);
            std::printf("  lab on %-18s %6.2f %% of one core, %5.2fx closed\n", tabs[tab], open,
                        open / closed);
        }
        std::fflush(stdout);
    }
    return 0;
}
