#pragma once

// Runs a conversion fed in pieces from a reader to a writer, so the result of
// each piece is written while the next is being read.

#include "text/utf8stream.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace vorlix {

struct PipelineSteps
{
    // Readies each piece as it is read, on a thread of its own (optional).
    std::function<void(TextPiece &piece)> prepare;
    // Converts the next stretch of the input (a piece, or part of one),
    // appending its result to `out`.
    std::function<void(QStringView text, QString &out)> feed;
    // Ends the input, appending the rest of the result; false when there is
    // no result at all.
    std::function<bool(QString &out)> finish;
    // Writes a result piece at once; false when it cannot (no more is then
    // read or converted).
    std::function<bool(QStringView text)> write;
};

enum class PipelineEnd {
    Done,        // the input was read to its end or to a failure, all written
    NoResult,    // finish said there was no result
    WriteFailed, // write said no
};

// Reads `reader` to its end (or to its failure: then the valid text before
// it is converted and finished, unless the system refused a read), feeding
// each piece as soon as it is read; each piece's result is written as soon as
// it is ready. Reading, readying (when there is a prepare step), converting
// and writing run on threads of their own, with a few pieces in flight
// between them, so memory stays the same for any input.
// When a write fails, the reading thread may be left blocked on its input: it
// holds the only references to the reader then, and stops at its next read.
// An exception from a step passes through, after the other threads stopped.
PipelineEnd runPipeline(std::shared_ptr<TextReader> reader, const PipelineSteps &steps);

} // namespace vorlix
