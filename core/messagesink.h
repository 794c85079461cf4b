#pragma once

#include <QString>

#include <functional>

namespace vorlix {

// How a route shows the one message it may show (title, text): the window
// opens a message box, vorlix-cli writes to stderr. Only the Base64 decoder
// has one; its failure report has this shape.
using MessageSink = std::function<void(const QString &title, const QString &text)>;

} // namespace vorlix
