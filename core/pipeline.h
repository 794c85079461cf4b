#pragma once

// Runs a conversion fed in pieces from a reader to a writer, so the result of
// each piece is written while the next is being read.

#include "text/piecestate.h"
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
    // Or readies each piece alone, on one of several threads, in any order
    // (optional, instead of prepare): what it returns runs on the converting
    // thread, in the input's order, before the piece is fed; a piece after
    // the end of the valid input is readied but never taken.
    std::function<std::function<void()>(TextPiece &piece)> prepareAlone;
    // Converts the next stretch of the input (a piece, or part of one),
    // appending its result to `out`.
    std::function<void(QStringView text, QString &out)> feed;
    // As PieceStream::readyAlone and feedReady (optional, both or neither):
    // without a prepare step, each piece is readied on one of several
    // threads, after prepareAlone, and offered to feedReady before feed.
    std::function<void(QStringView text, ReadyPiece &ready)> readyAlone;
    std::function<bool(QStringView text, ReadyPiece &ready, QString &out)> feedReady;
    // Ends the input, appending the rest of the result; false when there is
    // no result at all.
    std::function<bool(QString &out)> finish;
    // Turns each result piece into the text to write, in order (optional).
    std::function<QString(QString text)> shape;
    // Readies a stretch of that text for writing (at most a slice of a piece,
    // never between the halves of a pair), on one of several threads, in any
    // order. What it returns writes it at once, in order; false when it
    // cannot (no more is then read or converted).
    std::function<std::function<bool()>(QStringView text)> encode;
};

enum class PipelineEnd {
    Done,        // the input was read to its end or to a failure, all written
    NoResult,    // finish said there was no result
    WriteFailed, // write said no
};

// Reads `reader` to its end (or to its failure: then the valid text before
// it is converted and finished, unless the system refused a read), feeding
// each piece as soon as it is read; each piece's result is written as soon as
// it is ready. Reading, decoding (on a few threads at once), readying,
// converting and writing run on threads of their own, with a few pieces in
// flight between them, so memory stays the same for any input. Ill-formed
// UTF-8 ends the input where it starts (the reader's failure tells), and
// what follows it is not read.
// When a write fails, the reading thread may be left blocked on its input: it
// holds the only references to the reader then, and stops at its next read.
// An exception from a step passes through, after the other threads stopped.
PipelineEnd runPipeline(std::shared_ptr<TextReader> reader, const PipelineSteps &steps);

} // namespace vorlix
