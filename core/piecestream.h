#pragma once

#include <QString>
#include <QStringView>

namespace vorlix {

// A conversion fed its input in pieces: the converter's own state carried
// from one piece to the next, so a result can be written while its input is
// still arriving. Feeding a text whole or in any pieces gives the same result.
class PieceStream
{
public:
    virtual ~PieceStream() = default;

    // Takes the next piece of the input (a boundary may fall anywhere: inside
    // CR LF, a surrogate pair, an escape, a Base64 quad) and appends to `out`
    // the part of the result that the input so far decides.
    virtual void feed(QStringView piece, QString &out) = 0;

    // Ends the input and appends the rest of the result. False when the input
    // was empty under the route's empty-input rule: then there is no result at
    // all, and feed appended nothing either.
    virtual bool finish(QString &out) = 0;
};

} // namespace vorlix
