#include "core/pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorlix {

namespace {

// Pieces in flight between two threads: enough to ride out an uneven step,
// few enough that memory does not grow with the input.
constexpr std::size_t piecesInFlight = 3;
// Units fed to the conversion at a time, and encoded for writing at a time.
constexpr qsizetype feedUnits = qsizetype(1) << 17;
constexpr qsizetype writeUnits = qsizetype(1) << 17;

template <typename T> class PieceQueue
{
public:
    // False when the queue was abandoned: the item is dropped.
    bool push(T item)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_abandoned || m_items.size() < piecesInFlight; });
        if (m_abandoned)
            return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // nullopt when closed and empty, or abandoned.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_abandoned || m_closed || !m_items.empty(); });
        if (m_abandoned || m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }

    void close()
    {
        const std::lock_guard lock(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }

    void abandon()
    {
        const std::lock_guard lock(m_lock);
        m_abandoned = true;
        m_items.clear();
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    bool m_closed = false;
    bool m_abandoned = false;
};

// Items worked on by a few threads at once, handed on in the order they were
// pushed: the steps that need no state from the piece before them.
template <typename T> class OrderedWork
{
public:
    OrderedWork(std::size_t threads, std::function<void(T &)> work)
        : m_work(std::move(work))
        , m_limit(threads + 2)
    {
        for (std::size_t k = 0; k < threads; ++k)
            m_threads.emplace_back([this] { serve(); });
    }
    ~OrderedWork() { stop(); }
    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // False when abandoned: the item is dropped.
    bool push(T item)
    {
        std::unique_lock lock(m_lock);
        m_room.wait(lock, [&] { return m_abandoned || m_order.size() < m_limit; });
        if (m_abandoned)
            return false;
        auto slot = std::make_shared<Slot>();
        slot->item = std::move(item);
        m_order.push_back(slot);
        m_todo.push_back(std::move(slot));
        m_workWaiting.notify_one();
        return true;
    }

    // The oldest item once its work is done (an exception from the work
    // passes through here); nullopt when closed and empty, or abandoned.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [&] {
            return m_abandoned || (m_closed && m_order.empty()) ||
                   (!m_order.empty() && m_order.front()->done);
        });
        if (m_abandoned || m_order.empty())
            return std::nullopt;
        const std::shared_ptr<Slot> slot = std::move(m_order.front());
        m_order.pop_front();
        m_room.notify_one();
        if (slot->error)
            std::rethrow_exception(slot->error);
        return std::move(slot->item);
    }

    void close()
    {
        const std::lock_guard lock(m_lock);
        m_closed = true;
        wakeAll();
    }

    void abandon()
    {
        const std::lock_guard lock(m_lock);
        m_abandoned = true;
        m_order.clear();
        m_todo.clear();
        wakeAll();
    }

    // Abandons what is left and waits for the working threads; the work
    // never runs after it.
    void stop()
    {
        abandon();
        for (std::thread &t : m_threads) {
            if (t.joinable())
                t.join();
        }
    }

private:
    struct Slot
    {
        T item;
        bool done = false;
        std::exception_ptr error;
    };

    void serve()
    {
        for (;;) {
            std::shared_ptr<Slot> slot;
            {
                std::unique_lock lock(m_lock);
                m_workWaiting.wait(lock,
                                   [&] { return m_abandoned || m_closed || !m_todo.empty(); });
                if (m_abandoned || m_todo.empty())
                    return;
                slot = std::move(m_todo.front());
                m_todo.pop_front();
            }
            try {
                m_work(slot->item);
            } catch (...) {
                slot->error = std::current_exception();
            }
            const std::lock_guard lock(m_lock);
            slot->done = true;
            if (slot == m_order.front())
                m_done.notify_one();
        }
    }

    void wakeAll()
    {
        m_room.notify_all();
        m_done.notify_all();
        m_workWaiting.notify_all();
    }

    std::function<void(T &)> m_work;
    std::size_t m_limit;
    std::mutex m_lock;
    std::condition_variable m_room;            // for push: fewer than m_limit in flight
    std::condition_variable m_done;            // for pop: the oldest is done
    std::condition_variable m_workWaiting;     // for the threads: work to take
    std::deque<std::shared_ptr<Slot>> m_order; // pushed, not yet popped
    std::deque<std::shared_ptr<Slot>> m_todo;  // pushed, not yet taken by a thread
    bool m_closed = false;
    bool m_abandoned = false;
    std::vector<std::thread> m_threads;
};

// A piece as read, decoded on one of the working threads.
struct ReadPiece
{
    TextPiece piece;
    BytePiece bytes;
    qint64 illFormedAt = -1;     // where decoding stopped at ill-formed UTF-8
    std::function<void()> taken; // what prepareAlone left for its turn
    ReadyPiece ready;            // what readyAlone made of it
    bool readied = false;
};

// A stretch of a result to encode and write.
struct WritePiece
{
    QString text; // the whole result, shared
    qsizetype from = 0;
    qsizetype to = 0;
    std::function<bool()> write; // what encode left for its turn
};

// Threads that decode (and, where the step allows, ready) pieces beside the
// reading one: a few, and fewer than the machine has cores for the others.
std::size_t decodingThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores > 4 ? cores - 4 : 1, 1, 3);
}

// What the reading thread shares with the caller; it outlives the call when
// that thread is left blocked on its input.
struct ReadSide
{
    ReadSide(std::shared_ptr<TextReader> from, std::function<void(ReadPiece &)> work)
        : reader(std::move(from))
        , pieces(decodingThreads(), std::move(work))
    {}
    std::shared_ptr<TextReader> reader;
    OrderedWork<ReadPiece> pieces;
    std::exception_ptr failure;
};

} // namespace

PipelineEnd runPipeline(std::shared_ptr<TextReader> reader, const PipelineSteps &steps)
{
    // Decoding, and readying where each piece can be readied alone, run on
    // the working threads.
    // A piece is readied for feedReady beside its decoding only when no
    // step in order changes it after that.
    const bool readyBeside = steps.readyAlone && !steps.prepare;
    const auto work = [&steps, readyBeside](ReadPiece &read) {
        if (!read.bytes.bytes.isEmpty()) {
            read.illFormedAt = TextReader::decodeBytes(read.bytes, read.piece);
            read.bytes = BytePiece();
        }
        if (steps.prepareAlone)
            read.taken = steps.prepareAlone(read.piece);
        if (readyBeside) {
            steps.readyAlone(read.piece.text, read.ready);
            read.readied = true;
        }
    };
    auto side = std::make_shared<ReadSide>(std::move(reader), work);
    // Holds only what it shares with the call: it may outlive it.
    std::thread readThread([side] {
        try {
            ReadPiece read;
            while (side->reader->nextBytes(read.piece, read.bytes)) {
                if (!side->pieces.push(std::move(read)))
                    return;
                read = ReadPiece();
            }
        } catch (...) {
            side->failure = std::current_exception();
        }
        side->pieces.close();
    });

    // Readying a piece that needs the ones before it has a thread of its
    // own. It stops after a piece that ends in ill-formed UTF-8, as the
    // conversion does.
    PieceQueue<ReadPiece> prepared;
    std::exception_ptr prepareError;
    std::thread prepareThread;
    if (steps.prepare) {
        prepareThread = std::thread([&] {
            try {
                while (std::optional<ReadPiece> read = side->pieces.pop()) {
                    steps.prepare(read->piece);
                    const bool last = read->illFormedAt >= 0;
                    if (!prepared.push(std::move(*read)) || last)
                        break;
                }
            } catch (...) {
                prepareError = std::current_exception();
            }
            prepared.close();
        });
    }
    const auto nextPiece = [&]() -> std::optional<ReadPiece> {
        return steps.prepare ? prepared.pop() : side->pieces.pop();
    };

    // The writing side: each result is shaped in order, encoded in
    // stretches on a few threads, and written in order.
    PieceQueue<QString> results;
    OrderedWork<WritePiece> encoding(decodingThreads(), [&steps](WritePiece &piece) {
        piece.write =
            steps.encode(QStringView(piece.text).sliced(piece.from, piece.to - piece.from));
        piece.text = QString();
    });
    std::atomic<bool> writeFailed = false;
    std::exception_ptr writeError;
    std::exception_ptr shapeError;
    std::thread shapeThread([&] {
        try {
            while (std::optional<QString> text = results.pop()) {
                const QString shaped = steps.shape ? steps.shape(std::move(*text)) : *text;
                for (qsizetype at = 0; at < shaped.size();) {
                    const qsizetype to = encodingStretchEnd(shaped, at, writeUnits);
                    if (!encoding.push({shaped, at, to, {}}))
                        break;
                    at = to;
                }
            }
        } catch (...) {
            shapeError = std::current_exception();
            writeFailed = true;
        }
        encoding.close();
    });
    std::thread writeThread([&] {
        try {
            while (std::optional<WritePiece> piece = encoding.pop()) {
                if (!piece->write()) {
                    writeFailed = true;
                    break;
                }
            }
        } catch (...) {
            writeError = std::current_exception();
            writeFailed = true;
        }
        if (writeFailed) {
            // Wakes the converting thread, even while it waits for input.
            results.abandon();
            encoding.abandon();
            prepared.abandon();
            side->pieces.abandon();
        }
    });
    const auto joinWriting = [&] {
        shapeThread.join();
        writeThread.join();
        encoding.stop();
        if (shapeError && !writeError)
            writeError = shapeError;
    };

    // Stops the reading side: the working threads are waited for, the
    // reading one is let go, as it may be blocked on its input.
    bool readingLetGo = false;
    const auto stopReading = [&] {
        side->pieces.abandon();
        prepared.abandon();
        if (prepareThread.joinable())
            prepareThread.join();
        side->pieces.stop();
        readThread.detach();
        readingLetGo = true;
    };
    const auto stop = [&] {
        results.abandon();
        encoding.abandon();
        joinWriting();
        stopReading();
    };

    bool ok = true;
    bool hasResult = true;
    bool illFormed = false;
    try {
        while (ok && !illFormed) {
            std::optional<ReadPiece> read = nextPiece();
            if (!read)
                break;
            if (read->taken)
                read->taken();
            QString out;
            if (read->readied && steps.feedReady(read->piece.text, read->ready, out)) {
                ok = out.isEmpty() || results.push(std::move(out));
            } else {
                // Fed in slices, so that a route whose result is many times
                // its input (Regedit Hex, HTML encoding) still has small
                // results in flight.
                const QStringView text = read->piece.text;
                for (qsizetype at = 0; ok && at < text.size(); at += feedUnits) {
                    QString out;
                    steps.feed(text.mid(at, feedUnits), out);
                    ok = out.isEmpty() || results.push(std::move(out));
                }
            }
            if (read->illFormedAt >= 0) {
                // The input ends here; what follows it is not read.
                side->reader->noteIllFormed(read->illFormedAt);
                illFormed = true;
            }
        }
        if (illFormed)
            stopReading();
        else if (prepareThread.joinable())
            prepareThread.join();
        if (ok && !writeFailed && !side->failure && !prepareError &&
            side->reader->failure() != std::optional(ReadFailure::Unreadable)) {
            QString out;
            hasResult = steps.finish(out);
            if (!out.isEmpty())
                results.push(std::move(out));
        }
    } catch (...) {
        stop();
        throw;
    }
    if (!ok || writeFailed) {
        stop();
        if (writeError)
            std::rethrow_exception(writeError);
        return PipelineEnd::WriteFailed;
    }
    results.close();
    joinWriting();
    if (!readingLetGo) {
        readThread.join();
        side->pieces.stop();
    }
    for (const std::exception_ptr &e : {side->failure, prepareError, writeError}) {
        if (e)
            std::rethrow_exception(e);
    }
    if (writeFailed)
        return PipelineEnd::WriteFailed;
    return hasResult ? PipelineEnd::Done : PipelineEnd::NoResult;
}

} // namespace vorlix
