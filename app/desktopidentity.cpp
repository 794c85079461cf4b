#include "app/desktopidentity.h"

#include "version.h"

#include <QDir>
#include <QGuiApplication>

namespace vorlix {

QIcon appIcon()
{
    // One folder per size, each holding the same file name.
    const QString name = QLatin1StringView(appId) + QStringLiteral(".png");
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        icon.addFile(sizes.filePath(size + QLatin1Char('/') + name));
    return icon;
}

void setUpDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QLatin1StringView(appId));
    QGuiApplication::setWindowIcon(appIcon());
}

} // namespace vorlix
