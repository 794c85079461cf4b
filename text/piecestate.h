#pragma once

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

// The whole-text converter of a piece state: the text fed as one piece.
template <PieceState S> QString wholeResult(S state, QStringView text)
{
    QString out;
    state.feed(text, out);
    state.finish(out);
    return out;
}

} // namespace vorlix
