#include "text/pagewarmer.h"

#include "text/parallel.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vorlix {

namespace {

#if defined(__linux__)
// Gives `advice` for the whole pages of [from, to), `step` bytes at a time,
// while goOn() holds and the kernel takes it.
template <typename GoOn>
void adviseInSteps(char *from, char *to, std::ptrdiff_t step, int advice, GoOn goOn)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    char *at = from + (page - std::uintptr_t(from) % page) % page;
    char *const end = to - std::uintptr_t(to) % page;
    for (; at < end && goOn(); at += std::min(step, end - at)) {
        if (::madvise(at, std::size_t(std::min(step, end - at)), advice) != 0)
            return;
    }
}
#endif

#if defined(MADV_POPULATE_WRITE)
// An older kernel does not know the advice: the writer faults as ever.
void warm(char *from, char *to, const std::stop_token &stop)
{
    adviseInSteps(from, to, std::ptrdiff_t(2) << 20, MADV_POPULATE_WRITE,
                  [&stop] { return !stop.stop_requested(); });
}
#endif

} // namespace

void releaseInSteps(QString &text)
{
#if defined(__linux__)
    const std::size_t bytes = std::size_t(text.capacity()) * sizeof(QChar);
    if (text.isDetached() && bytes >= largeResult) {
        // Never written through: data() might copy the text first.
        char *const begin = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
        adviseInSteps(begin, begin + bytes, std::ptrdiff_t(8) << 20, MADV_DONTNEED,
                      [] { return true; });
    }
#endif
    text = QString();
}

void PageWarmer::start(QString &text, qsizetype from)
{
    stop();
#if defined(MADV_POPULATE_WRITE)
    const qsizetype room = text.capacity() - from;
    if (std::size_t(room) * sizeof(QChar) < warmFrom)
        return;
    char *const begin = reinterpret_cast<char *>(text.data() + from);
    // A helper a part, each from its part's start: a writer going either way
    // soon meets pages made ready.
    const int parts = std::max(2, partsFor(room));
    const auto edge = [&](int part) {
        return begin + (room * qsizetype(sizeof(QChar))) * part / parts;
    };
    for (int part = 0; part < parts; ++part) {
        try {
            m_helpers.emplace_back([from = edge(part), to = edge(part + 1)](
                                       const std::stop_token &stop) { warm(from, to, stop); });
        } catch (const std::system_error &) {
            return; // no thread to be had: the writer faults the rest in itself
        }
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(from);
#endif
}

} // namespace vorlix
