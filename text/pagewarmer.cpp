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

#if defined(MADV_POPULATE_WRITE)
void warm(char *from, char *to, const std::stop_token &stop)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    char *at = from + (page - std::uintptr_t(from) % page) % page;
    char *const end = to - std::uintptr_t(to) % page;
    constexpr std::ptrdiff_t step = std::ptrdiff_t(2) << 20;
    for (; at < end && !stop.stop_requested(); at += std::min(step, end - at)) {
        // An older kernel does not know the advice: the writer faults as ever.
        if (::madvise(at, std::size_t(std::min(step, end - at)), MADV_POPULATE_WRITE) != 0)
            return;
    }
}
#endif

} // namespace

void releaseInSteps(QString &text)
{
#if defined(__linux__)
    if (text.isDetached() && std::size_t(text.capacity()) * sizeof(QChar) >= largeResult) {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // Never written through: data() might copy the text first.
        char *const begin = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
        char *at = begin + (page - std::uintptr_t(begin) % page) % page;
        char *end = begin + std::size_t(text.capacity()) * sizeof(QChar);
        end -= std::uintptr_t(end) % page;
        constexpr std::ptrdiff_t step = std::ptrdiff_t(8) << 20;
        for (; at < end; at += std::min(step, end - at))
            ::madvise(at, std::size_t(std::min(step, end - at)), MADV_DONTNEED);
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
