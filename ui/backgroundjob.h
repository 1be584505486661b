// A view's computation in the background: one job at a time is the latest,
// and only its result reaches the view, on the GUI thread. A job is given a
// flag that asks it to stop; starting another asks the one under way to
// stop and drops its result, and so does the view going away, which waits
// for every job it started.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pidmodel {

template <class Result>
class BackgroundJob {
public:
    using Work = std::function<Result(const std::atomic<bool>& stop)>;

    /// `done` receives the result of each job that is still the latest
    /// when it ends, and was not dropped.
    explicit BackgroundJob(std::function<void(Result)> done) : done_(std::move(done))
    {
        QObject::connect(&watcher_, &QFutureWatcher<Result>::finished, [this] {
            if (!dropped_) {
                done_(watcher_.result());
            }
        });
    }
    /// Drops the jobs under way and waits for them.
    ~BackgroundJob()
    {
        Drop();
        watcher_.waitForFinished();
        for (QFuture<Result>& earlier : earlier_) {
            earlier.waitForFinished();
        }
    }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    /// Starts `work`; a job still under way is asked to stop, and its result is dropped.
    void Start(Work work)
    {
        Drop();
        std::erase_if(earlier_, [](const QFuture<Result>& f) { return f.isFinished(); });
        if (watcher_.isRunning()) {
            earlier_.push_back(watcher_.future());
        }
        stop_ = std::make_shared<std::atomic<bool>>(false);
        dropped_ = false;
        watcher_.setFuture(
            QtConcurrent::run([work = std::move(work), stop = stop_] { return work(*stop); }));
    }
    /// Asks the job under way to stop; what it returns is still delivered.
    void Stop() { stop_->store(true); }
    /// Asks it to stop, and drops its result.
    void Drop()
    {
        stop_->store(true);
        dropped_ = true;
    }
    /// A job runs whose result is still to be delivered.
    [[nodiscard]] bool Running() const { return watcher_.isRunning() && !dropped_; }
    /// Waits for the latest job and delivers its result, as the event loop would.
    void Wait()
    {
        watcher_.waitForFinished();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private:
    std::function<void(Result)> done_;
    QFutureWatcher<Result> watcher_;
    std::vector<QFuture<Result>> earlier_;  // dropped, left to end
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool dropped_ = false;
};

}  // namespace pidmodel
