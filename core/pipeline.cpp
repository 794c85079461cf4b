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
// Units fed to the conversion at a time.
constexpr qsizetype feedUnits = qsizetype(1) << 17;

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
};

} // namespace

PipelineEnd runPipeline(std::shared_ptr<TextReader> reader, const PipelineSteps &steps)
{
    auto side = std::make_shared<ReadSide>();
    side->reader = std::move(reader);
    // Holds only what it shares with the call: it may outlive it.
    std::thread readThread([side] {
        try {
            TextPiece piece;
            while (side->reader->next(piece)) {
                if (!side->pieces.push(std::move(piece)))
                    return;
                piece = TextPiece();
            }
        } catch (...) {
            side->failure = std::current_exception();
        }
        side->pieces.close();
    });

    // Readying a piece has a thread of its own, so the reading one only
    // reads and decodes.
    PieceQueue<TextPiece> prepared;
    std::exception_ptr prepareError;
    std::thread prepareThread;
    if (steps.prepare) {
        prepareThread = std::thread([&] {
            try {
                while (std::optional<TextPiece> piece = side->pieces.pop()) {
                    steps.prepare(*piece);
                    if (!prepared.push(std::move(*piece)))
                        break;
                }
            } catch (...) {
                prepareError = std::current_exception();
            }
            prepared.close();
        });
    }
    PieceQueue<TextPiece> &input = steps.prepare ? prepared : side->pieces;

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
            prepared.abandon();
            side->pieces.abandon();
        }
    });

    // Stops the threads; the reading one is let go, as it may be blocked.
    const auto stop = [&] {
        side->pieces.abandon();
        prepared.abandon();
        results.abandon();
        writeThread.join();
        if (prepareThread.joinable())
            prepareThread.join();
        readThread.detach();
    };

    bool ok = true;
    bool hasResult = true;
    try {
        while (ok) {
            std::optional<TextPiece> piece = input.pop();
            if (!piece)
                break;
            // Fed in slices, so that a route whose result is many times its
            // input (Regedit Hex, HTML encoding) still has small results in
            // flight.
            const QStringView text = piece->text;
            for (qsizetype at = 0; at < text.size(); at += feedUnits) {
                QString out;
                steps.feed(text.mid(at, feedUnits), out);
                if (!out.isEmpty() && !results.push(std::move(out))) {
                    ok = false;
                    break;
                }
            }
        }
        if (prepareThread.joinable())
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
    writeThread.join();
    readThread.join();
    for (const std::exception_ptr &e : {side->failure, prepareError, writeError}) {
        if (e)
            std::rethrow_exception(e);
    }
    if (writeFailed)
        return PipelineEnd::WriteFailed;
    return hasResult ? PipelineEnd::Done : PipelineEnd::NoResult;
}

} // namespace vorlix
