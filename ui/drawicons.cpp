// Writes the icon at each installed size as PNG into the folder its
// argument names: pid-controller-model-16.png to -256.png.
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "ui/icon.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pidmodel_drawicons FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const int size : pidmodel::kIconSizes) {
        const QString path = folder.filePath(QString("pid-controller-model-%1.png").arg(size));
        if (!pidmodel::WrenchImage(size).save(path)) {
            std::fprintf(stderr, "pidmodel_drawicons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
