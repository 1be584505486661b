// The lamp: a circle whose fill is solid (on/off control) or hollow
// (feedback control), in the colour the tick gives it.
#pragma once

#include <QColor>
#include <QWidget>

namespace pidmodel {

class Lamp : public QWidget {
    Q_OBJECT

public:
    explicit Lamp(QWidget* parent = nullptr);

    [[nodiscard]] QColor FillColour() const { return fillColour_; }
    [[nodiscard]] bool FillSolid() const { return fillSolid_; }
    /// What the lamp shows, in words: "on, green", "off, red", or "hollow:
    /// feedback control"; a screen reader reads it as its description.
    [[nodiscard]] QString StateText() const;

public slots:
    void SetFillColour(QColor colour);
    void SetFillSolid(bool solid);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowState();

    QColor fillColour_{Qt::black};
    bool fillSolid_ = true;
};

}  // namespace pidmodel
