// The z-plane of the sampled loop: the unit circle, lines of constant damping
// ratio and natural frequency, the locus of the poles and the poles.
#pragma once

#include <QWidget>

#include <complex>
#include <vector>

#include "analysis/poles.h"

namespace pidmodel {

/// The z-plane: the unit circle, lines of constant damping ratio and natural
/// frequency mapped by z = e^{sΔt}, the locus of the poles as Kp runs over
/// 0 to 50, and the poles.
class ZPlane : public QWidget {
    Q_OBJECT

public:
    explicit ZPlane(QWidget* parent = nullptr);
    void SetPoles(std::vector<Pole> poles, std::vector<std::complex<double>> locus,
                  double integrationTime);
    [[nodiscard]] QSize sizeHint() const override { return {340, 340}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Pole> poles_;
    std::vector<std::complex<double>> locus_;
    double integrationTime_ = 0.04;
};

}  // namespace pidmodel
