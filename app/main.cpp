#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "core/heaptuning.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vorlix::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    vorlix::setUpDesktopIdentity();
    vorlix::MainWindow window;
    window.show();
    return QApplication::exec();
}
