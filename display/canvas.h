// The main window's drawing surface: logical coordinates with y pointing up,
// and figures drawn by inverting the pixels they cover, on an image that
// keeps the picture while the window is covered.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <deque>

class QPainter;

namespace pidmodel {

class Canvas : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xE0E0E0;

    explicit Canvas(QWidget* parent = nullptr);

    /// Maps (x1, y1) to the top-left and (x2, y2) to the bottom-right corner
    /// of the client area, in logical units.
    void SetLogicalWindow(double x1, double y1, double x2, double y2);
    /// Paints the whole area in the background colour; the current position
    /// becomes (0, 0).
    void ClearCanvas();
    /// Pen width in pixels for the figures that follow.
    void SetPenWidth(int width);
    /// Inverts a straight line, both end points included.
    void DrawSegment(double x1, double y1, double x2, double y2);
    /// Inverts a circle round on screen, its radius r logical units on the
    /// smaller of the two axis scales, with its outline and a diagonal
    /// cross-hatch inside.
    void DrawDisc(double x, double y, double r);
    /// Inverts the outline of the rectangle with corners (x1, y1), (x2, y2).
    void DrawBox(double x1, double y1, double x2, double y2);
    /// Erases the disc drawn at `from` and draws it at `to`, radius r
    /// logical units: the picture of `DrawDisc` at both. Where the two cover
    /// the same pixels nothing changes and nothing is repainted.
    void MoveDisc(QPointF from, QPointF to, double r);
    /// Erases the segment `from` and draws the segment `to`, in logical
    /// units: the picture of `DrawSegment` of both, repainted only where
    /// their pixels differ.
    void MoveSegment(const QLineF& from, const QLineF& to);

    /// Pixel position (column, row) of a logical point, in the window's pixels.
    [[nodiscard]] QPointF ToPixel(QPointF logical) const;
    /// Logical point of a pixel position; the inverse of `ToPixel`.
    [[nodiscard]] QPointF ToLogical(QPointF pixel) const;

    /// The picture, in device pixels: the window's pixels times its
    /// device-pixel ratio, so that scaled screens stay sharp.
    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] QPointF CurrentPosition() const { return currentPosition_; }
    [[nodiscard]] int PenWidth() const { return penWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A figure as the image gets it, in device pixels: all its mask depends
    // on besides the image's size.
    struct Shape {
        enum class Kind { Segment, Disc, Box };
        Kind kind = Kind::Segment;
        std::array<double, 4>
            place{};  // segment's ends, disc's centre and radius, box's corner and size
        int pen = 1;  // device pixels
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    // A shape painted in white on transparency over `area`, its bounds
    // widened by the pen and clipped to the image.
    struct Mask {
        Shape shape;
        QRect area;
        QImage image;
    };
    // The masks kept: a figure drawn on one tick is erased on the next.
    static constexpr std::size_t kMasksKept = 8;

    // Device-pixel position of a logical point.
    [[nodiscard]] QPointF ToDevice(QPointF logical) const;
    // Keeps the image the size of the widget in device pixels.
    void FitImage();
    // The pen, `penWidth_` pixels of the window, in device pixels.
    [[nodiscard]] int DevicePen() const;
    [[nodiscard]] Shape SegmentShape(const QLineF& line) const;
    [[nodiscard]] Shape DiscShape(QPointF centre, double r) const;
    [[nodiscard]] Mask MaskOf(const Shape& shape);
    [[nodiscard]] Mask Render(const Shape& shape) const;
    // XORs the mask onto the image, so each covered pixel inverts once.
    void Invert(const Mask& mask);
    void Move(const Shape& from, const Shape& to);

    QImage image_;
    std::deque<Mask> masks_;                 // the newest first
    double scale_ = 1.0;                     // device pixels per window pixel
    QRectF window_{-7.0, 5.0, 12.0, -10.0};  // left, top, width, height, logical units
    QPointF currentPosition_;
    int penWidth_ = 1;
};

}  // namespace pidmodel
