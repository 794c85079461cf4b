#pragma once

// A large result is written into pages the process never touched before far
// more often than not: the CLI's are fresh, and the window, which holds the
// input, the old output and the new one at once, often gets the heap's fresh
// top, or room a stopped run took and wrote only the start of. The kernel
// zeroes each such page on its first write: writing 200 MB into fresh pages
// took 155 ms, into pages in use 33. A warmer has helpers on other cores make
// the pages ready meanwhile (50 ms, four helpers). Pages already in use cost
// a helper only a look, and their contents are never touched, so writing into
// them meanwhile is sound.

#include <QString>

#include <cstddef>
#include <thread>
#include <vector>

namespace vorlix {

// Below this size a buffer comes from the heap and goes back to it when
// freed; from it, it has a mapping of its own (core/heaptuning.h).
inline constexpr std::size_t largeResult = std::size_t(256) << 20;

// Freeing a text of its own mapping unmaps it: the kernel then frees every
// page with the process's memory map locked, and the window's thread, which
// faults a page in or maps memory on any event, waited as long (150-180 ms
// for a stale result of 1.2 GB freed on the worker). Its pages go back a few
// megabytes at a time first, which leaves the unmapping nothing to free. The
// text is left empty; only its last owner hands pages back.
void releaseInSteps(QString &text);

class PageWarmer
{
public:
    // Below this many bytes the writer makes the pages ready alone.
    static constexpr std::size_t warmFrom = std::size_t(16) << 20;

    PageWarmer() = default;
    // All of a text's room, for a writer that fills it in any order.
    explicit PageWarmer(QString &text) { start(text, 0); }
    PageWarmer(const PageWarmer &) = delete;
    PageWarmer &operator=(const PageWarmer &) = delete;
    ~PageWarmer() { stop(); }

    // The text's room from character `from` to the end of its capacity.
    void start(QString &text, qsizetype from);
    // Ends the helpers early and waits for them: before the text moves or goes.
    void stop() { m_helpers.clear(); }

private:
    std::vector<std::jthread> m_helpers;
};

} // namespace vorlix
