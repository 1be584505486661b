// The program entry: the main window over the simulation, and the event loop.
#include <QApplication>

#include "core/simulation.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("PID Controller Model");
    QApplication::setDesktopFileName("pid-controller-model");
    pidmodel::Simulation simulation;
    pidmodel::MainWindow window(simulation);
    window.show();
    return QApplication::exec();
}
