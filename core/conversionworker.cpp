#include "core/conversionworker.h"

#include "core/heaptuning.h"
#include "text/parallel.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <array>
#include <exception>
#include <new>

namespace vorlix {

namespace {

// A superseded run that cannot stop early keeps one thread; the newest job
// takes the other at once.
constexpr int threadCount = 2;

// The text with the edit in it, as three texts read one after another.
std::array<QStringView, 3> editedParts(QStringView text, const PendingEdit &edit)
{
    const qsizetype at = edit.at < 0 ? text.size() : edit.at;
    return {text.first(at), edit.typed, text.sliced(std::min(text.size(), at + edit.removed))};
}

// Copied on up to eight cores: at 100 MB the copy alone took 20-30 ms of the
// time between the last key and its result on one core, 9-17 on four and
// 6-10 on eight. A stop is looked at between blocks: a run superseded
// meanwhile held a thread the newest job waited for, and its copy took the
// memory's bandwidth from it. False when stopped.
bool applyEdit(QString &text, const PendingEdit &edit, const std::stop_token &stop)
{
    const std::array<QStringView, 3> parts = editedParts(text, edit);
    QString spliced(text.size() - edit.removed + edit.typed.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(spliced.data());
    constexpr qsizetype block = qsizetype(1) << 20;
    runInParts(
        spliced.size(),
        [&](int, qsizetype from, qsizetype to) {
            for (qsizetype at = from; at < to && !stop.stop_requested(); at += block)
                copyJoined(parts, at, std::min(to, at + block), out + at);
        },
        8);
    if (stop.stop_requested())
        return false;
    text = std::move(spliced);
    return true;
}

std::optional<RouteResult> convert(ConversionJob &job, const MessageSink &message,
                                   const std::stop_token &stop)
{
    QString &input = job.direction == Direction::Decode ? job.upper : job.lower;
    if (auto stream = openStream(*job.route, job.direction, job.escape, message)) {
        QString text;
        std::swap(text, input);
        job.upper = QString();
        job.lower = QString();
        // The text and the edit are read where they are, not spliced into a copy.
        return feedStream(*stream, editedParts(text, job.edit), stop, job.written);
    }
    if (job.edit.at >= 0 && !applyEdit(input, job.edit, stop))
        return std::nullopt;
    return runRoute(*job.route, job.direction, std::move(job.upper), std::move(job.lower),
                    job.escape, message, stop);
}

// An outcome's texts go, the large ones a few megabytes at a time
// (releaseInSteps).
void release(ConversionOutcome &outcome)
{
    releaseInSteps(outcome.result.text);
    outcome = {};
}

} // namespace

ConversionOutcome runConversion(ConversionJob job, const std::stop_token &stop)
{
    ConversionOutcome outcome;
    const MessageSink collect = [&outcome](const QString &title, const QString &text) {
        outcome.messages.append({title, text});
    };
    try {
        auto result = convert(job, collect, stop);
        if (result) {
            outcome.end = ConversionOutcome::End::Result;
            outcome.result = std::move(*result);
            if (job.prepare)
                outcome.prepared = job.prepare(outcome.result);
        }
    } catch (const std::bad_alloc &) {
        outcome.end = ConversionOutcome::End::OutOfMemory;
    } catch (const std::exception &) {
        outcome.end = ConversionOutcome::End::Failed;
    } catch (...) {
        outcome.end = ConversionOutcome::End::Failed;
    }
    return outcome;
}

ConversionWorker::ConversionWorker(QObject *parent)
    : QObject(parent)
    , m_runs(threadCount)
{
    shareOneHeap();
    for (int i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this](const std::stop_token &quit) { runJobs(quit); });
}

ConversionWorker::~ConversionWorker()
{
    {
        const std::lock_guard lock(m_lock);
        m_waiting.reset();
        for (Run &run : m_runs)
            run.stop.request_stop();
    }
    m_threads.clear(); // asks each to quit and joins it
}

void ConversionWorker::start(ConversionJob job)
{
    {
        const std::lock_guard lock(m_lock);
        ++m_serial;
        m_waiting.emplace(m_serial, std::move(job));
        m_done.reset();
        for (Run &run : m_runs) {
            if (run.serial != 0)
                run.stop.request_stop();
        }
    }
    m_changed.notify_all();
}

void ConversionWorker::cancel()
{
    std::optional<std::pair<quint64, ConversionJob>> dropped;
    {
        const std::lock_guard lock(m_lock);
        ++m_serial;
        dropped = std::move(m_waiting); // its texts go after the lock
        m_waiting.reset();
        m_done.reset();
        for (Run &run : m_runs) {
            if (run.serial != 0)
                run.stop.request_stop();
        }
    }
    // Nothing to wake: the threads wait for work, a run sees its stop by
    // itself, and wait() is called on this same thread. Every key cancels;
    // waking both threads for nothing cost a tenth of a key's time.
}

bool ConversionWorker::newestPending() const
{
    if (m_waiting && m_waiting->first == m_serial)
        return true;
    for (const Run &run : m_runs) {
        if (run.serial == m_serial)
            return true;
    }
    return false;
}

bool ConversionWorker::busy() const
{
    const std::lock_guard lock(m_lock);
    return newestPending() || (m_done && m_done->first == m_serial);
}

bool ConversionWorker::anyRunning() const
{
    const std::lock_guard lock(m_lock);
    for (const Run &run : m_runs) {
        if (run.serial != 0)
            return true;
    }
    return false;
}

std::optional<ConversionOutcome> ConversionWorker::wait()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !newestPending(); });
    if (!m_done || m_done->first != m_serial)
        return std::nullopt;
    ConversionOutcome outcome = std::move(m_done->second);
    m_done.reset();
    return outcome;
}

void ConversionWorker::discard(ConversionOutcome outcome)
{
    {
        const std::lock_guard lock(m_lock);
        m_trash.push_back(std::move(outcome));
    }
    m_changed.notify_all();
}

void ConversionWorker::discard(QString text)
{
    ConversionOutcome outcome;
    outcome.result.text = std::move(text);
    discard(std::move(outcome));
}

void ConversionWorker::customEvent(QEvent *e)
{
    std::optional<ConversionOutcome> outcome;
    {
        // The lock also orders the event's making on the worker before this
        // read: the thread sanitizer cannot see that order through Qt's queue.
        const std::lock_guard lock(m_lock);
        if (e->type() != QEvent::User)
            return;
        if (m_done && m_done->first == m_serial)
            outcome = std::move(m_done->second);
        m_done.reset();
    }
    if (outcome) {
        Q_EMIT finished(*outcome);
        discard(std::move(*outcome));
    }
}

void ConversionWorker::runJobs(const std::stop_token &quit)
{
    std::unique_lock lock(m_lock);
    while (true) {
        if (!m_changed.wait(lock, quit,
                            [this] { return m_waiting.has_value() || !m_trash.empty(); }))
            return; // quitting
        if (!m_trash.empty()) {
            std::vector<ConversionOutcome> trash;
            trash.swap(m_trash);
            lock.unlock();
            for (ConversionOutcome &outcome : trash)
                release(outcome);
            trash.clear();
            lock.lock();
            continue;
        }
        auto [serial, job] = std::move(*m_waiting);
        m_waiting.reset();
        // Each thread runs one job at a time, so an idle one finds a free slot.
        Run *run = &m_runs.front();
        while (run->serial != 0)
            ++run;
        run->serial = serial;
        run->stop = std::stop_source();
        const std::stop_token stop = run->stop.get_token();
        lock.unlock();

        ConversionOutcome outcome = runConversion(std::move(job), stop);

        lock.lock();
        run->serial = 0;
        QEvent *delivery = nullptr;
        if (serial == m_serial) {
            m_done.emplace(serial, std::move(outcome));
            delivery = new QEvent(QEvent::User);
        }
        lock.unlock();
        m_changed.notify_all();
        if (delivery)
            QCoreApplication::postEvent(this, delivery);
        // A superseded outcome's texts go here, away from the window's thread.
        release(outcome);
        lock.lock();
    }
}

} // namespace vorlix
