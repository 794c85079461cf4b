#pragma once

#include <QString>

#include <functional>

namespace vorlix {

// How a converter shows the one message it may show (title, text). The window
// opens a message box; the CLI writes to stderr.
using MessageSink = std::function<void(const QString &title, const QString &text)>;

// Builds the alphabet and reverse tables; called once at start-up.
void b64Init(const QString &alphabet);

// Not built yet: both return "".
QString b64DecodeEscaped(QString text, bool escapeFlag, const MessageSink &message);
QString b64EncodeEscaped(QString text);

} // namespace vorlix
