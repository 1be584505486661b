// A bare Qt window as the main window is at rest: the same client size, a
// 40 ms timer and an image of the canvas's size, drawn on each tick. The
// yardstick for the program's memory and CPU use. With --controls it also
// holds the kinds of controls the main window has, with their texts, which
// separates what drawing text and controls costs any Qt program from what
// the program itself adds. With --strips a second window of the trend
// plot's size does what the screen does for a trend frame at every second
// tick, its insides moved two pixels and the parts a frame changes painted
// a flat colour: what a second window's updates cost any Qt program.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace {

// The trend plot's places at its default size: its two plots' insides, the
// new strip of each, and the ends of the time labels' band.
class BareStrips : public QWidget {
public:
    BareStrips()
    {
        setWindowTitle("Bare Strips");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(805, 428);
    }

    void Frame()
    {
        constexpr int kMoved = 2;
        const QRect insides[] = {{58, 23, 740, 211}, {58, 261, 740, 141}};
        for (const QRect& inside : insides) {
            scroll(-kMoved, 0, inside);
            update(inside.right() - 2 * kMoved - 3, inside.top(), 2 * kMoved + 3, inside.height());
        }
        scroll(-kMoved, 0, QRect(0, 403, 805, 25));
        update(0, 403, 100, 25);
        update(705, 403, 100, 25);
        ++frames_;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).fillRect(event->rect(), QColor(0xF0, 0xF0, 0xF0 - frames_ % 2));
    }

private:
    int frames_ = 0;
};

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool controls, BareStrips* strips) : strips_(strips)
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
            if (strips_ != nullptr && tick_ % 2 == 0) {
                strips_->Frame();
            }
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
    BareStrips* strips_ = nullptr;
    QImage image_{661, 491, QImage::Format_RGB32};
    QTimer timer_;
    int tick_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    BareStrips strips;
    BareWindow window(arguments.contains("--controls"),
                      arguments.contains("--strips") ? &strips : nullptr);
    window.show();
    if (arguments.contains("--strips")) {
        strips.show();
    }
    return QApplication::exec();
}
