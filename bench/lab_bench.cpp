// What the Tuning Lab costs while a gain changes: the whole process's CPU,
// every thread counted, over a stretch of the window's own event loop with
// a gain bar taking key presses, with the lab closed and open on each of its
// tabs. Two ways of pressing: the Up key held, as an X server repeats it
// (a first press, then 25 a second after 660 ms; from its start a gain
// reaches its top within three seconds and stays there), and the Up and
// Down keys in turn every 50 ms and every 100 ms, which keep the gain
// changing the whole time (the lab's burst timer, 60 ms, lets each change
// of the slower rhythm be computed). Beside the CPU, the longest gap between
// two ticks of the window's clock and the 99th percentile of the gaps.
// Each case is measured three times, the cases in turn, and the median shown.
// Usage: lab_bench [SECONDS [CASE [BAR]]]   (10 s unless told; CASE: all,
// closed, or a tab's number, 0 to 2, to measure that case alone; BAR: Kp,
// the bar focused at the start, Ki or Kd; the offscreen platform)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/livesession.h"
#include "core/session.h"
#include "ui/lab/tuninglab.h"
#include "ui/mainwindow.h"
#include "ui/objectnames.h"

namespace {

constexpr int kRepeatDelayMs = 660;    // the X server's default
constexpr int kRepeatIntervalMs = 40;  // 25 a second
constexpr int kAlternateIntervalMs = 50;
constexpr int kSettleMs = 2000;  // the window and the lab's first work, before measuring
constexpr int kRounds = 3;       // each case in turn, a round at a time

enum class Keys { Held, Alternate, EveryTenth };

constexpr int kTenthMs = 100;

// What a case measured: the CPU's share, and the ticks' gaps (ms).
struct Measured {
    double share = 0.0;
    double longestGap = 0.0;
    double gap99 = 0.0;
};

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
// the bar named `barName`, the lab open on `tab` (none: closed).
Measured CpuShare(std::optional<int> tab, Keys keys, int seconds, const char* barName)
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
    auto* bar = window->findChild<QScrollBar*>(barName);
    int presses = 0;
    QTimer presser;
    const auto press = [&] {
        if (keys != Keys::Held) {
            Press(*bar, presses % 2 == 0 ? Qt::Key_Up : Qt::Key_Down, false);
        } else {
            Press(*bar, Qt::Key_Up, presses > 0);
        }
        ++presses;
    };
    QObject::connect(&presser, &QTimer::timeout, press);
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    double last = 0.0;
    const auto ticks = QObject::connect(&window->live(), &pidmodel::LiveSession::ticked, [&] {
        const double now = double(clock.nsecsElapsed()) * 1e-6;
        gaps.push_back(now - last);
        last = now;
    });
    const double start = ProcessSeconds();
    if (keys == Keys::Held) {
        press();
        QTimer::singleShot(kRepeatDelayMs, [&] { presser.start(kRepeatIntervalMs); });
    } else {
        presser.start(keys == Keys::Alternate ? kAlternateIntervalMs : kTenthMs);
    }
    RunFor(seconds * 1000);
    presser.stop();
    const double used = ProcessSeconds() - start;
    QObject::disconnect(ticks);
    if (!gaps.empty()) {
        gaps.erase(gaps.begin());  // from the start of the clock, not a gap
    }
    std::sort(gaps.begin(), gaps.end());
    Measured measured;
    measured.share = 100.0 * used / seconds;
    if (!gaps.empty()) {
        measured.longestGap = gaps.back();
        measured.gap99 = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    }
    return measured;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::stoi(argv[1])) : 10;
    const std::string only = argc > 2 && std::string(argv[2]) != "all" ? argv[2] : "";
    const std::string gain = argc > 3 ? argv[3] : "Kp";
    const char* barName = gain == "Ki"   ? pidmodel::kKiBarName
                          : gain == "Kd" ? pidmodel::kKdBarName
                                         : pidmodel::kKpBarName;
    const char* names[] = {"lab closed", "lab on Frequency response", "lab on Gain map",
                           "lab on Tune"};
    const std::optional<int> cases[] = {std::nullopt, 0, 1, 2};
    for (const Keys keys : {Keys::Held, Keys::Alternate, Keys::EveryTenth}) {
        std::printf("%s on the %s bar, %d s, the median of %d rounds:\n",
                    keys == Keys::Held        ? "Up held"
                    : keys == Keys::Alternate ? "Up and Down in turn every 50 ms"
                                              : "Up and Down in turn every 100 ms",
                    gain.c_str(), seconds, kRounds);
        std::array<std::vector<double>, 4> shares;
        std::array<std::vector<double>, 4> longest;
        std::array<std::vector<double>, 4> gap99;
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t c = 0; c < shares.size(); ++c) {
                const std::string name = cases[c] ? std::to_string(*cases[c]) : "closed";
                if (only.empty() || only == name) {
                    const Measured measured = CpuShare(cases[c], keys, seconds, barName);
                    shares[c].push_back(measured.share);
                    longest[c].push_back(measured.longestGap);
                    gap99[c].push_back(measured.gap99);
                }
            }
        }
        const double closed = shares[0].empty() ? 0.0 : Median(shares[0]);
        for (std::size_t c = 0; c < shares.size(); ++c) {
            if (shares[c].empty()) {
                continue;
            }
            const double share = Median(shares[c]);
            std::printf("  %-26s %6.2f %% of one core", names[c], share);
            if (c > 0 && closed > 0.0) {
                std::printf(", %5.2fx closed", share / closed);
            }
            std::printf("; ticks at most %.1f ms apart (99th percentile %.1f ms)\n",
                        Median(longest[c]), Median(gap99[c]));
        }
        std::fflush(stdout);
    }
    return 0;
}
