// The program entry: the defaults, the main window, the event loop.
#include <QApplication>

#include "core/modelstate.h"
#include "ui/form1.h"

namespace {

// The one model record, shared by every part of the program for the whole run.
pidmodel::ModelState Module1State{};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("PID Controller Model");
    QApplication::setDesktopFileName("pid-controller-model");
    pidmodel::StartUp(Module1State);
    pidmodel::Form1 form1(Module1State);
    form1.show();
    return QApplication::exec();
}
