#pragma once

#include "text/piecestate.h"

#include <QString>
#include <QStringView>

#include <concepts> // std::same_as
#include <memory>
#include <utility>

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
    // the part of the result that the input so far decides. An empty piece
    // changes nothing.
    virtual void feed(QStringView piece, QString &out) = 0;

    // Ends the input and appends the rest of the result. False when the input
    // was empty under the route's empty-input rule: then there is no result at
    // all, and feed appended nothing either. Called once, after the last feed.
    virtual bool finish(QString &out) = 0;

    // For a conversion with work that needs none of its state: readyAlone
    // does that work for a piece that ends where a character does, at any
    // time, on any thread beside feed; feedReady then takes the piece with
    // it in place of feed, unless the state it is in needs feed (false:
    // nothing was taken). A stream without such work readies nothing and
    // takes nothing.
    virtual void readyAlone(QStringView, ReadyPiece &) const {}
    virtual bool feedReady(QStringView, ReadyPiece &, QString &) { return false; }
};

// A converter's state as a PieceStream.
template <PieceState S> class PieceStreamOf final : public PieceStream
{
public:
    template <typename... Args>
    explicit PieceStreamOf(Args &&...args)
        : m_state(std::forward<Args>(args)...)
    {}

    void feed(QStringView piece, QString &out) override
    {
        if (!piece.isEmpty())
            m_state.feed(piece, out);
    }

    bool finish(QString &out) override
    {
        if constexpr (std::same_as<decltype(m_state.finish(out)), bool>) {
            return m_state.finish(out);
        } else {
            m_state.finish(out);
            return true;
        }
    }

    void readyAlone(QStringView piece, ReadyPiece &ready) const override
    {
        if constexpr (requires { m_state.readyAlone(piece, ready); })
            m_state.readyAlone(piece, ready);
    }

    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out) override
    {
        if constexpr (requires { m_state.feedReady(piece, ready, out); })
            return piece.isEmpty() || m_state.feedReady(piece, ready, out);
        else
            return false;
    }

private:
    S m_state;
};

template <PieceState S, typename... Args> std::unique_ptr<PieceStream> makeStream(Args &&...args)
{
    return std::make_unique<PieceStreamOf<S>>(std::forward<Args>(args)...);
}

} // namespace vorlix
