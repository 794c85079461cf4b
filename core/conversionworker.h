#pragma once

#include "core/routes.h"

#include <QList>
#include <QObject>

#include <any>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace vorlix {

// An edit the input text of a job does not hold yet: `typed` in place of
// `removed` characters at `at` (at < 0: none). Typing goes on beside a text
// that a job reads, so the window's thread copies nothing of it.
struct PendingEdit
{
    qsizetype at = -1;
    qsizetype removed = 0;
    QString typed;
};

// One conversion as the window asks for it: a route, a direction, the escape
// option and the two panes' texts as they stood. The texts are shared, not
// copied; a converter that writes where it reads copies them itself.
struct ConversionJob
{
    const Route *route = nullptr;
    Direction direction = Direction::Decode;
    QString upper;
    QString lower;
    bool escape = true;
    // Applied to the input pane's text (upper to decode, lower to encode)
    // on the job's thread before it converts.
    PendingEdit edit;
    // Run on the job's thread: shown a streaming route's result so far after
    // each piece, while it is in the cache (feedStream), and after a result,
    // what the window would otherwise make of it on its own thread
    // (ConversionOutcome::prepared).
    std::function<void(QStringView)> written;
    std::function<std::any(const RouteResult &)> prepare;
};

// What became of a job.
struct ConversionOutcome
{
    enum class End {
        Result,      // `result` goes into the output pane
        NoResult,    // empty input, or the run was stopped: the output pane stays
        OutOfMemory, // the converter ran out of memory
        Failed,      // any other failure inside the converter
    };
    End end = End::NoResult;
    RouteResult result;
    // What the converter said through its message sink, in order: (title, text).
    QList<std::pair<QString, QString>> messages;
    // What the job's prepare made of the result; empty without a result.
    std::any prepared;
};

// Runs a job to its end on the calling thread, catching every failure of the
// converter; the messages it says are collected, not shown. A requested
// `stop` may end the run early, with NoResult.
ConversionOutcome runConversion(ConversionJob job, const std::stop_token &stop = {});

// Runs jobs on threads of its own, away from the window's thread. Only the
// newest job counts: starting one supersedes every job asked for before it,
// asks those still running to stop, and their outcomes are never delivered.
// A superseded run that cannot stop early finishes on its thread while the
// newest starts on the other one; at most two run at once.
class ConversionWorker : public QObject
{
    Q_OBJECT

public:
    explicit ConversionWorker(QObject *parent = nullptr);
    // Asks every run to stop and waits for the threads: nothing is delivered
    // after this.
    ~ConversionWorker() override;
    ConversionWorker(const ConversionWorker &) = delete;
    ConversionWorker &operator=(const ConversionWorker &) = delete;

    // Supersedes every earlier job and runs this one as soon as a thread is free.
    void start(ConversionJob job);
    // Supersedes every job asked for so far; nothing of them is delivered.
    void cancel();
    // The newest job waits, runs, or its outcome is not delivered yet.
    bool busy() const;
    // Some job runs, superseded or not.
    bool anyRunning() const;
    // Waits for the newest job and hands its outcome here instead of through
    // finished; nullopt when there is none (nothing asked for, or cancelled).
    std::optional<ConversionOutcome> wait();
    // Releases what the outcome holds on the worker's threads: freeing a
    // large text costs the window's thread a freeze.
    void discard(ConversionOutcome outcome);
    void discard(QString text);

Q_SIGNALS:
    // On this object's thread, once for each job that is still the newest
    // when its outcome is handled there. The receiver may take what it keeps
    // out of the outcome and leave what it gives up in it: the outcome is
    // released on the worker's threads afterwards.
    void finished(ConversionOutcome &outcome);

protected:
    void customEvent(QEvent *e) override;

private:
    void runJobs(const std::stop_token &quit);
    bool newestPending() const; // with m_lock held

    struct Run
    {
        quint64 serial = 0; // 0: this thread is idle
        std::stop_source stop;
    };

    mutable std::mutex m_lock;
    std::condition_variable_any m_changed;
    quint64 m_serial = 0; // the newest job's; a job of any other is superseded
    std::optional<std::pair<quint64, ConversionJob>> m_waiting;
    std::optional<std::pair<quint64, ConversionOutcome>> m_done;
    std::vector<ConversionOutcome> m_trash; // to be released by a thread
    std::vector<Run> m_runs;                // one per thread
    std::vector<std::jthread> m_threads;
};

} // namespace vorlix
