// A bare Qt window as the main window is at rest: the same client size, a
// 40 ms timer and an image of the canvas's size, drawn on each tick. The
// yardstick for the program's memory and CPU use. With --controls it also
// holds the kinds of controls the main window has, with their texts, which
// separates what drawing text and controls costs any Qt program from what
// the program itself adds.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool controls)
    {
        if (controls) {
            AddControls();
        }
        setWindowTitle("Bare Window");
        setFixedSize(661, 491);
        image_.fill(0xE0E0E0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            image_.setPixel(tick_++ % 661, 245, 0x1F1F1F);
            update();
        });
        timer_.start(40);
    }

private:
    void AddControls()
    {
        int top = 8;
        for (const char* text : {"Proportional", "Integral", "Derivative", "Setpoint", "20", "0"}) {
            (new QLabel(text, this))->move(8, top += 18);
        }
        for (int i = 0; i < 3; ++i) {
            (new QScrollBar(Qt::Vertical, this))->setGeometry(16 + 32 * i, 140, 17, 97);
        }
        (new QScrollBar(Qt::Horizontal, this))->setGeometry(160, 8, 401, 25);
        (new QCheckBox("Spring Load", this))->move(8, 250);
        (new QCheckBox("Gravity Load", this))->move(8, 274);
        (new QRadioButton("Feedback Control", this))->move(8, 298);
        (new QRadioButton("On/Off Control", this))->move(8, 322);
        (new QPushButton("TURN OFF", this))->move(8, 346);
        (new QPushButton("Change Motor Properties", this))->move(8, 380);
        (new QPushButton("Trend", this))->move(8, 420);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_{661, 491, QImage::Format_RGB32};
    QTimer timer_;
    int tick_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window(QApplication::arguments().contains("--controls"));
    window.show();
    return QApplication::exec();
}
