#pragma once

// Splitting one large scan or copy over a few cores. A result of a hundred
// megabytes is indexed, compared and spliced at memory speed, and one core
// alone reaches only part of it: there the work is split into parts.

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vorlix {

// Below this many characters the work stays on the calling thread: starting
// a thread costs more than it saves.
inline constexpr qsizetype partLength = qsizetype(4) << 20;

inline qsizetype coreCount()
{
    // Asked once: glibc reads the count of cores from a file each time, and
    // a text written in pieces asks for every piece.
    static const auto cores = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    return cores;
}

// How many parts `size` characters of work are split into: one per
// partLength, at most one per core and at most `most`.
inline int partsFor(qsizetype size, qsizetype most = 4)
{
    if (size < 2 * partLength)
        return 1;
    return int(std::clamp<qsizetype>(size / partLength, 1, std::min(coreCount(), most)));
}

// The same for work that reads its text out of memory order (the merge of
// sorted texts): it waits on each read, not on the memory's bandwidth, so
// up to eight cores help.
inline int scatteredPartsFor(qsizetype size)
{
    return partsFor(size, 8);
}

// Runs task(k) for k in [0, count), the first on the calling thread, the
// others on threads of their own, and returns when all have ended. A failure
// of any task is thrown here, after all have ended (the first, when several
// fail).
template <typename Task> void runTogether(int count, Task task)
{
    if (count < 1)
        return;
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&](int part) {
        try {
            task(part);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(size_t(count - 1));
        for (int part = 1; part < count; ++part) {
            try {
                others.emplace_back(run, part);
            } catch (const std::system_error &) {
                run(part); // no thread to be had: here, then
            }
        }
        run(0);
    } // joins them
    if (failure)
        std::rethrow_exception(failure);
}

// Runs work(part, from, to) for the partsFor(size, most) consecutive parts
// of [0, size) together, as runTogether runs its tasks.
template <typename Work> void runInParts(qsizetype size, Work work, qsizetype most = 4)
{
    const int parts = partsFor(size, most);
    runTogether(parts,
                [&](int part) { work(part, size * part / parts, size * (part + 1) / parts); });
}

// Copies characters [from, to) of the texts `parts` written one after
// another to `out`.
template <typename Parts>
void copyJoined(const Parts &parts, qsizetype from, qsizetype to, char16_t *out)
{
    qsizetype partStart = 0;
    for (const auto &part : parts) {
        const qsizetype begin = std::max(from, partStart);
        const qsizetype end = std::min(to, partStart + part.size());
        if (begin < end) {
            std::copy_n(part.utf16() + (begin - partStart), end - begin, out);
            out += end - begin;
        }
        partStart += part.size();
    }
}

} // namespace vorlix
