// Build tool: renders the SVG icon into the PNG sizes the icon theme and
// the window use, so the drawing has one home.
// usage: iconpng ICON.svg SIZE OUT.png [SIZE OUT.png]...

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(QSvgRenderer &svg, int size, const QString &path)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: iconpng ICON.svg SIZE OUT.png [SIZE OUT.png]...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "iconpng: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        if (!ok || size <= 0 || !render(svg, size, out)) {
            std::fprintf(stderr, "iconpng: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
