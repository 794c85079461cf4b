#include "core/pipeline.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlix {

namespace {

// Pieces in flight between two threads: enough to ride out an uneven step,
// few enough that memory does not grow with the input.
constexpr std::size_t piecesInFlight = 3;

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

// What the reading thread shares with the caller; it outlives the call when
// that thread is left blocked on its input.
struct ReadSide
{
    std::shared_ptr<TextReader> reader;
    PieceQueue<TextPiece> pieces;
    std::exception_ptr failure;
    // Once the call has returned, the caller's prepare step is gone: a
    // reading thread left behind must not run it any more.
    std::mutex prepareLock;
    bool callReturned = false;
};

} // namespace

PipelineEnd runPipeline(std::shared_ptr<TextReader> reader, const PipelineSteps &steps)
{
    auto side = std::make_shared<ReadSide>();
    side->reader = std::move(reader);
    // A copy: the reading thread may outlive the call.
    std::thread readThread([side, prepare = steps.prepare] {
        try {
            TextPiece piece;
            while (side->reader->next(piece)) {
                if (prepare) {
                    const std::lock_guard lock(side->prepareLock);
                    if (side->callReturned)
                        return;
                    prepare(piece);
                }
                if (!side->pieces.push(std::move(piece)))
                    return;
                piece = TextPiece();
            }
        } catch (...) {
            side->failure = std::current_exception();
        }
        side->pieces.close();
    });

    PieceQueue<QString> results;
    std::atomic<bool> writeFailed = false;
    std::exception_ptr writeError;
    std::thread writeThread([&] {
        try {
            while (std::optional<QString> text = results.pop()) {
                if (!steps.write(*text)) {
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
            side->pieces.abandon();
        }
    });

    // Stops both threads; the reading one is let go when it may be blocked.
    const auto stop = [&](bool readerDone) {
        side->pieces.abandon();
        results.abandon();
        writeThread.join();
        if (readerDone) {
            readThread.join();
            return;
        }
        const std::lock_guard lock(side->prepareLock);
        side->callReturned = true;
        readThread.detach();
    };

    bool ok = true;
    bool hasResult = true;
    try {
        while (std::optional<TextPiece> piece = side->pieces.pop()) {
            QString out;
            steps.feed(*piece, out);
            if (!out.isEmpty() && !results.push(std::move(out))) {
                ok = false;
                break;
            }
        }
        if (ok && !writeFailed && !side->failure &&
            side->reader->failure() != std::optional(ReadFailure::Unreadable)) {
            QString out;
            hasResult = steps.finish(out);
            if (!out.isEmpty())
                results.push(std::move(out));
        }
    } catch (...) {
        stop(false);
        throw;
    }
    if (!ok || writeFailed) {
        stop(false);
        if (writeError)
            std::rethrow_exception(writeError);
        return PipelineEnd::WriteFailed;
    }
    results.close();
    writeThread.join();
    readThread.join();
    if (side->failure)
        std::rethrow_exception(side->failure);
    if (writeError)
        std::rethrow_exception(writeError);
    if (writeFailed)
        return PipelineEnd::WriteFailed;
    return hasResult ? PipelineEnd::Done : PipelineEnd::NoResult;
}

} // namespace vorlix
