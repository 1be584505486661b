// The frequency view of the sampled loop, broken at the plant's input (the
// voltage the plant receives): the loop gain L(z) from the exact Jacobian of
// one tick, and the margins, peaks and bandwidth read from it as the usual
// tools read them.
//
// One tick is s' = A·s + b·u for the state s without the applied voltage u,
// and the controller's new voltage y = c·s + d·u, which the next tick
// applies. In the negative-feedback sign, L(z) = −(c·(zI − A)⁻¹·b + d) / z,
// so that det(zI − J) = z·det(zI − A)·(1 + L(z)) for the closed-loop
// Jacobian J.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/poles.h"
#include "core/figures.h"
#include "core/simulation.h"

namespace pidmodel {

struct Robustness;
struct LoopMargins;

class LoopGain {
public:
    /// The loop of `simulation`'s setup, or nothing where it has none (see
    /// `LoopGainMissingReason`).
    static std::optional<LoopGain> Of(const Simulation& simulation);

    /// L at z, any complex z but 0 and the poles of A: from the loop's
    /// factors (see README "Frequency view") where the loop was made from a
    /// setup, else from the split.
    [[nodiscard]] std::complex<double> AtZ(std::complex<double> z) const;
    /// L at z from the split, c·(zI − A)⁻¹·b with a dense complex LU: the
    /// reference the factors are checked against.
    [[nodiscard]] std::complex<double> SplitAtZ(std::complex<double> z) const;
    /// L on the unit circle, z = e^{jωΔt}; ω in rad/s.
    [[nodiscard]] std::complex<double> At(double omega) const;
    /// L's two sides at z = e^{jωΔt}, ω in rad/s: the plant P (rad of angle
    /// per V of voltage, the hold and the tick's lag in it) and the
    /// controller with the sensor delay, C·q^d (V per rad of measured angle),
    /// so that L = C·q^d·P. None where the loop was not made from a setup.
    [[nodiscard]] std::optional<std::complex<double>> PlantAt(double omega) const;
    [[nodiscard]] std::optional<std::complex<double>> ControllerAt(double omega) const;
    /// L at z = 1 (ω = 0), real; none where L has a pole there (an integrator).
    [[nodiscard]] std::optional<std::complex<double>> AtDc() const;
    /// π/Δt, rad/s: the highest frequency the ticks show.
    [[nodiscard]] double NyquistFrequency() const;
    /// Δt, s.
    [[nodiscard]] double TickSeconds() const { return dt_; }
    /// The poles of the open loop outside the unit circle (those of A; the
    /// factor 1/z adds one at 0), and those on it (`OnUnitCircle`: the
    /// plant's at z = 1, and the integrator's with integral action), which
    /// the Nyquist contour is indented around.
    [[nodiscard]] int UnstablePoles() const;
    [[nodiscard]] int PolesOnCircle() const;
    /// The frequency (rad/s) of an open-loop pole on the unit circle away
    /// from z = 1 (a spring without friction) in (w0, w1], if there is one:
    /// L is infinite there and flips its sign, so its phase jumps by 180° and
    /// nothing crosses. The phase takes the jump as the limit of a small
    /// friction does: downwards.
    [[nodiscard]] std::optional<double> CirclePoleBetween(double w0, double w1) const;
    /// A, b, c and d of the split, for the checks of the identity above.
    [[nodiscard]] const Eigen::MatrixXd& A() const { return a_; }
    [[nodiscard]] const Eigen::VectorXd& B() const { return b_; }
    [[nodiscard]] const Eigen::RowVectorXd& C() const { return c_; }
    [[nodiscard]] double D() const { return d_; }

private:
    // The split of a setup known to have poles and to be in feedback control.
    static LoopGain Split(const Simulation& simulation);
    friend Robustness RobustnessOf(const Simulation& simulation, int gridPoints);
    friend std::optional<LoopMargins> LoopMarginsOf(const Simulation& simulation, int gridPoints);

    LoopGain(Eigen::MatrixXd a, Eigen::VectorXd b, Eigen::RowVectorXd c, double d, double dt);

    // L's factors: the plant's θ per u, the sensor delay and the controller.
    struct Factors {
        double plantGain = 0.0;  // Δt²·Km/J
        double friction = 0.0;   // Δt·b/J
        double spring = 0.0;     // Δt²·k/J, k the restoring torque per rad
        double kp = 0.0;
        double integral = 0.0;         // Ki·Δt, 0 while Ki is at or below the threshold
        double derivative = 0.0;       // Kd/(2Δt)
        std::optional<double> filter;  // a = Δt/(Tf + Δt)
        int delay = 0;                 // ticks
        [[nodiscard]] std::complex<double> Plant(std::complex<double> z) const;
        // C·q^d: the controller with the sensor delay.
        [[nodiscard]] std::complex<double> Controller(std::complex<double> z) const;
        [[nodiscard]] std::complex<double> At(std::complex<double> z) const;
    };
    static Factors FactorsOf(const Simulation& simulation);

    Eigen::MatrixXd a_;
    Eigen::VectorXd b_;
    Eigen::RowVectorXd c_;
    double d_ = 0.0;
    double dt_ = 0.0;
    std::vector<std::complex<double>> poles_;  // of A; empty where they could not be found
    std::vector<double> circlePoles_;          // rad/s, increasing: see `CirclePoleBetween`
    std::optional<Factors> factors_;           // where the loop was made from a setup
    mutable Eigen::MatrixXcd shifted_;         // zI − A, reused from call to call
    mutable Eigen::PartialPivLU<Eigen::MatrixXcd> lu_;
};

/// Why the setup has no loop to break, or nothing when it has one: on/off
/// control (no controller in the loop), or a setup without poles.
std::optional<std::string> LoopGainMissingReason(const Simulation& simulation);

/// The plant as the relay sees it: the loop with the controller taken out
/// (Kp 1, Ki and Kd 0), the hold, the computation delay and the sensor delay
/// kept. The relay's describing function N places its cycle at −1/N on it.
std::optional<LoopGain> PlantGain(const Simulation& simulation);

/// The lowest frequency of the view, rad/s.
inline constexpr double kLowestFrequency = 1e-3;

enum class CrossoverKind { Phase, Gain };

/// Where the loop's frequency response crosses a limit: the phase −180°
/// (mod 360°), with the gain margin 1/|L| there; or |L| = 1, with the
/// phase margin 180° + ∠L there (in (−180°, 180°]). A negative real L at
/// ω = 0 or at the Nyquist frequency is a phase crossover there.
struct Crossover {
    CrossoverKind kind = CrossoverKind::Phase;
    double omega = 0.0;   ///< rad/s
    double margin = 0.0;  ///< a factor for a phase crossover, degrees for a gain crossover
};

/// The margins and peaks of the loop. Each is undefined (none) where the
/// loop gives none: no crossover, or a closed loop that is unstable, where a
/// margin to instability means nothing.
struct LoopMargins {
    std::optional<double> gainMargin;        ///< factor; below 1 a limit on lowering the gain
    std::optional<double> phaseCrossover;    ///< rad/s, of that gain margin
    std::optional<double> phaseMargin;       ///< degrees
    std::optional<double> gainCrossover;     ///< rad/s, of that phase margin
    std::optional<double> delayMargin;       ///< s of extra delay the loop tolerates
    std::optional<double> delayMarginTicks;  ///< whole ticks of extra sensor delay it tolerates
    std::optional<double> sensitivityPeak;   ///< Ms = max |1/(1 + L)|
    std::optional<double> sensitivityPeakFrequency;  ///< rad/s
    std::optional<double> complementaryPeak;         ///< Mt = max |L/(1 + L)|
    /// The lowest frequency where |T| falls 3 dB below |T| at `kLowestFrequency`, rad/s.
    std::optional<double> bandwidth;
    std::vector<Crossover> crossovers;  ///< every one, by frequency
    bool closedLoopStable = false;
    int openLoopUnstablePoles = 0;  ///< outside the unit circle
    int openLoopPolesOnCircle = 0;  ///< on it, within `kMarginalMagnitude`

    /// The gain margin in dB, 20·log10 of the factor.
    [[nodiscard]] std::optional<double> GainMarginDb() const;
};

/// Frequencies of the search for the margins: a log-spaced grid from
/// `kLowestFrequency` to the Nyquist frequency, each crossing refined.
inline constexpr int kMarginGridPoints = 2000;
/// A coarser grid, for a map of many cells: the peaks refined on it agree
/// with the fine grid's to well within 0.1 %.
inline constexpr int kMapGridPoints = 240;

/// The margins of `loop`, whose closed loop is stable or not as `stable`
/// says (the poles decide it), searched on a grid of `gridPoints`.
LoopMargins MarginsOf(const LoopGain& loop, bool stable, int gridPoints = kMarginGridPoints);

/// The margins of the setup, or nothing where it has no loop to break.
std::optional<LoopMargins> LoopMarginsOf(const Simulation& simulation,
                                         int gridPoints = kMarginGridPoints);

/// What a map colours its cells by: the sensitivity peak Ms and the phase
/// margin (degrees), as `LoopMarginsOf` gives them but on a coarser grid and
/// without following the phase; none where the closed loop is unstable or
/// the setup has no loop.
struct Robustness {
    std::optional<double> sensitivityPeak;
    std::optional<double> phaseMargin;
};
Robustness RobustnessOf(const Simulation& simulation, int gridPoints = kMapGridPoints);

/// One figure of the margins, as `--margins` names it.
struct MarginField : FigureEntry {
    std::optional<double> (*read)(const LoopMargins& margins);
};

/// The figures in `--margins`' order: gainMargin, gainMargin_dB,
/// phaseCrossover_rad_per_s, phaseMargin_deg, gainCrossover_rad_per_s,
/// delayMargin_s, delayMargin_ticks, sensitivityPeak,
/// sensitivityPeakFrequency_rad_per_s, complementaryPeak, bandwidth_rad_per_s.
std::span<const MarginField> MarginFields();

/// The closed loop's answers to the two inputs it must reject, from its own
/// state-space form (the tick's Jacobian with those inputs' columns, see
/// `LineariseTick`), not from L: a load torque τ on the arm, and noise n
/// added to the measured angle. With the loop broken at the voltage, P is
/// voltage to angle and a torque acts as a voltage τ/Km, so the angle per
/// torque is P·S/Km; the voltage per noise is C·S (C with the sensor delay).
class ClosedLoop {
public:
    /// The closed loop of `simulation`'s setup, or nothing where it has no
    /// loop (see `LoopGainMissingReason`).
    static std::optional<ClosedLoop> Of(const Simulation& simulation);
    /// The same closed loop answered on the unit circle from `loop`'s own
    /// factors, P/(1 + L) and C·q^d/(1 + L), instead of a dense LU at each
    /// frequency: the same responses to rounding, some thirty times sooner,
    /// for the lab's view. Nothing where `loop` has no factors (it was not
    /// made from a setup) or the setup has no loop. The command line keeps
    /// the LU, whose digits it prints.
    static std::optional<ClosedLoop> FromFactors(const Simulation& simulation,
                                                 const LoopGain& loop);

    struct Response {
        std::complex<double> torqueToAngle;   ///< rad per N·m: |PS|/Km
        std::complex<double> noiseToVoltage;  ///< V per rad: |CS|
    };
    /// Both at z, any complex z but the closed loop's poles.
    [[nodiscard]] Response AtZ(std::complex<double> z) const;
    /// Both on the unit circle, z = e^{jωΔt}; ω in rad/s.
    [[nodiscard]] Response At(double omega) const;
    /// Km, N·m per V.
    [[nodiscard]] double MotorConstant() const { return motorConstant_; }

private:
    ClosedLoop(TickInputs tick, double dt, double motorConstant);

    TickInputs tick_;
    double dt_ = 0.0;
    double motorConstant_ = 0.0;
    mutable Eigen::MatrixXcd shifted_;  // zI − J, reused from call to call
    mutable Eigen::PartialPivLU<Eigen::MatrixXcd> lu_;
    std::optional<LoopGain> factors_;  // where set, `At` answers from them
};

/// The peaks of the closed loop's two disturbance responses over the view's
/// frequencies: none where the closed loop is unstable, as for Ms.
struct DisturbancePeaks {
    std::optional<double> torqueToAngle;            ///< max |PS|/Km, rad/(N·m)
    std::optional<double> torqueToAngleFrequency;   ///< rad/s
    std::optional<double> noiseToVoltage;           ///< max |CS|, V/rad
    std::optional<double> noiseToVoltageFrequency;  ///< rad/s
};

/// The longest sensor delay (ticks) whose frequency view and locus the lab
/// computes within one 40 ms frame (`BM_LabViews`: 12.7 ms at 10 ticks, 113
/// ms at 50); beyond it they are computed in the background.
inline constexpr int kLongestDelayInFrame = 10;

/// The `--margins` keys of the two peaks, after those of `MarginFields`.
inline constexpr std::string_view kTorqueToAnglePeakKey = figure::kTorqueToAnglePeak;
inline constexpr std::string_view kNoiseToVoltagePeakKey = figure::kNoiseToVoltagePeak;

/// The peaks of `closed`, on the grid of `loop`'s margins, refined.
DisturbancePeaks PeaksOf(const ClosedLoop& closed, const LoopGain& loop, bool stable,
                         int gridPoints = kMarginGridPoints);

/// One row of the frequency response.
struct BodeRow {
    double omega = 0.0;          ///< rad/s
    std::complex<double> loop;   ///< L(e^{jωΔt})
    double phase = 0.0;          ///< ∠L, degrees, unwrapped along the rows
    double sensitivity = 0.0;    ///< |1/(1 + L)|
    double complementary = 0.0;  ///< |L/(1 + L)|
    /// The closed loop's |PS|/Km (rad/(N·m)) and |CS| (V/rad), where the
    /// rows were made with it; else NaN.
    double torqueToAngle = std::numeric_limits<double>::quiet_NaN();
    double noiseToVoltage = std::numeric_limits<double>::quiet_NaN();
};

/// The most rows `--bode` asks for.
inline constexpr int kMostBodePoints = 100'000;

/// `points` log-spaced frequencies from `kLowestFrequency` to the Nyquist
/// frequency (one point: the lowest), with one more row at each of
/// `crossovers` in that range, by frequency. The phase at the first row is taken in
/// (−270°, 90°], then followed continuously. With `closed`, each row has the
/// closed loop's disturbance responses too.
std::vector<BodeRow> BodeRows(const LoopGain& loop, int points,
                              const std::vector<Crossover>& crossovers = {},
                              const ClosedLoop* closed = nullptr);

}  // namespace pidmodel
