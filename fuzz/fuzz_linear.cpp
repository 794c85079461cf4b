// Every route on large texts: the input repeated to 64 Ki code units. A route
// that is not linear runs past the fuzzer's time limit per input; the fuzz
// build also times 8 Ki against 64 Ki code units, where a linear route takes
// about eight times as long and a quadratic one some sixty times. The replay
// runs the large text only, for the sanitizers.

#include "routecase.h"

namespace {

using namespace vorlix;
using namespace vorlix::fuzz;

constexpr qsizetype smallSize = qsizetype(1) << 13;
constexpr qsizetype largeSize = qsizetype(1) << 16;

#ifdef VORLIX_FUZZ_TIMING
// Processor time, measured again before it counts.
void checkLinear(const Case &c, const Panes &small, const Panes &large)
{
    QString message;
    for (int attempt = 0;; ++attempt) {
        const double smallTime = fastestSeconds(3, [&] { run(c, small, &message); });
        const double largeTime = fastestSeconds(2, [&] { run(c, large, &message); });
        if (largeTime < 0.05 || largeTime < 32 * smallTime)
            return;
        if (attempt == 2)
            fail("time grows faster than the input", c.text,
                 QStringLiteral("%1 s of processor time for %2 code units")
                     .arg(largeTime)
                     .arg(large.upper.size() + large.lower.size()),
                 QStringLiteral("%1 s for %2")
                     .arg(smallTime)
                     .arg(small.upper.size() + small.lower.size()));
    }
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in;
    if (!splitInput(data, size, &in))
        return 0;
    const Case c = caseOf(in);
    if (c.text.isEmpty())
        return 0;
    const Panes large = panesOf(c, repeatedTo(c.text, largeSize));
#ifdef VORLIX_FUZZ_TIMING
    checkLinear(c, panesOf(c, repeatedTo(c.text, smallSize)), large);
#else
    QString message;
    run(c, large, &message);
#endif
    return 0;
}
