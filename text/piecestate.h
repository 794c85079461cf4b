#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <concepts>

namespace vorlix {

// What a converter that can take its input in pieces offers: its state
// carried across pieces, as a value with feed(piece, out) and finish(out). A
// finish that returns nothing always has a result.
template <typename S>
concept PieceState = requires(S s, QStringView piece, QString &out)
{
    s.feed(piece, out);
    s.finish(out);
};

// What a converter made of a piece on its own, without its state, so that it
// can be made on any thread beside the converter: the piece's result (case
// mapping), or the bytes its characters stand for (Base64).
struct ReadyPiece
{
    QString text;
    QByteArray bytes;
};

// The whole-text converter of a piece state: the text fed as one piece.
template <PieceState S> QString wholeResult(S state, QStringView text)
{
    QString out;
    state.feed(text, out);
    state.finish(out);
    return out;
}

} // namespace vorlix
