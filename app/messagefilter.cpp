/*
 * Puts a Qt message handler in front of the current one, swallows one kind of font warning and
 * passes the rest on. The replaced handler sits in an atomic, since messages can come from several
 * threads at once.
 */
#include "app/messagefilter.h"

#include <QString>

#include <atomic>
#include <cstring>

namespace vorlix {

namespace {

std::atomic<QtMessageHandler> previousHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isFontScriptNote(type, context.category, message))
        return;
    // Null until dropFontScriptNotes has stored the replaced handler.
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

} // namespace

bool isFontScriptNote(QtMsgType type, const char *category, const QString &message)
{
    // Qt logs a plain qWarning under "default"; a null category counts as the same.
    const bool defaultCategory = category == nullptr || std::strcmp(category, "default") == 0;
    const QString note = message.trimmed();
    return type == QtWarningMsg && defaultCategory &&
           note.startsWith(u"OpenType support missing for \"") && note.contains(u"\", script ");
}

void dropFontScriptNotes()
{
    const QtMessageHandler previous = qInstallMessageHandler(&filterMessage);
    if (previous != &filterMessage) // installed twice, it must not pass to itself
        previousHandler.store(previous);
}

} // namespace vorlix
