// The program entry: the command line when given options, else the main
// window over the simulation and the event loop.
#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "core/simulation.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (pidmodel::WantsCommandLine(arguments)) {
        // No application object: the command line needs no display.
        return pidmodel::RunCommandLine(arguments, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("PID Controller Model");
    QApplication::setDesktopFileName("pid-controller-model");
    pidmodel::Simulation simulation;
    pidmodel::MainWindow window(simulation);
    window.show();
    return QApplication::exec();
}
