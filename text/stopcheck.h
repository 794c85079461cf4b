#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace vorlix {

// Asked now and then by work that needs its whole text at once (a sort, a
// reversal, a comparison): true ends the work early, and what it returns
// then is no result, for the caller to drop. Empty: the work runs to its end.
using StopAsked = std::function<bool()>;

// Asks a StopAsked once per `every` units of work, the first time at once:
// rarely enough to cost nothing, often enough that stopped work ends within
// milliseconds. Once it said stop, it says so for good without asking again.
class StopPacer
{
public:
    static constexpr qsizetype every = qsizetype(1) << 20;

    explicit StopPacer(const StopAsked &stop)
        : m_stop(stop)
    {}

    // Whether to stop, now that `units` more units of the work are done.
    bool passed(qsizetype units)
    {
        m_done += units;
        if (m_stopped || m_done < m_next)
            return m_stopped;
        m_next = m_done + every;
        m_stopped = m_stop && m_stop();
        return m_stopped;
    }

    // Whether to stop, asked at once: after work that asked on its own.
    bool now()
    {
        m_next = m_done;
        return passed(0);
    }

    bool stopped() const { return m_stopped; }

private:
    const StopAsked &m_stop;
    qsizetype m_done = 0;
    qsizetype m_next = 0;
    bool m_stopped = false;
};

// Calls `block(begin, end)` on [0, n) in consecutive blocks of
// StopPacer::every units, after `pace` passed each; false when it said stop.
template <typename Block> bool inStoppableBlocks(qsizetype n, StopPacer &pace, Block block)
{
    for (qsizetype at = 0; at < n; at += StopPacer::every) {
        const qsizetype end = std::min(n, at + StopPacer::every);
        if (pace.passed(end - at))
            return false;
        block(at, end);
    }
    return true;
}

} // namespace vorlix
