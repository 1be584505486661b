/*
 * Turns a fixed table of terms and meanings into rich-text tooltips. `Explained` looks each term
 * up by its exact spelling and builds one escaped HTML paragraph per term; `ExplainedIfKnown`
 * first finds the table's own spelling with case ignored and hands that on, so the second lookup
 * cannot miss. `Glossary` gives out the same table for reading, which keeps one wording for all
 * readers. `TipParagraph` does not touch the table: it wraps free text in the same kind of
 * paragraph. The table is constant, so calls share no changing state and may come in any order.
 */
#include "display/glossary.h"
#include "display/qtext.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pidmodel {
namespace {

constexpr GlossaryEntry kGlossary[] = {
    {"rise time",
     "the time the angle takes from 10 % to 90 % of the way from where the step began to the "
     "final value (to the setpoint while the arm has not come to rest), s."},
    {"overshoot",
     "how far the angle goes beyond the final value (the setpoint while the arm has not come "
     "to rest), in percent of the way."},
    {"settling time",
     "the time from the step until the angle enters the \u00B12 % band around the final value "
     "for the last time, s."},
    {"steady-state error", "the setpoint less the final value, rad."},
    {"IAE",
     "integral of the absolute error, \u222B|e| dt from the step, rad\u00B7s: all the error a "
     "response leaves, early and late alike."},
    {"ITAE",
     "integral of time times the absolute error, \u222B(t \u2212 step)\u00B7|e| dt, "
     "rad\u00B7s\u00B2: like IAE, but an error weighs more the later it remains, so it rewards "
     "settling."},
    {"z-plane",
     "the complex plane of the loop's poles z. The model advances in ticks, and each tick "
     "multiplies a mode by its pole: inside the unit circle (|z| < 1) the mode dies away, "
     "outside it grows, and the nearer |z| is to 1, the slower either happens."},
    {"damping ratio",
     "\u03B6 of a pair of poles: 0 swings for ever, 1 just fails to overshoot; a lone pair of "
     "\u03B6 = 0.6 overshoots 9.5 %."},
    {"natural frequency",
     "\u03C9n of a pair of poles, rad/s: how fast the pair would swing with no damping; it dies "
     "away as e^(\u2212\u03B6\u00B7\u03C9n\u00B7t). A pole at z = 0 has none (shown "
     "\u201C\u2014\u201D): its mode is "
     "gone after one tick, faster than any frequency the ticks can show."},
    {"ultimate gain",
     "Ku, V/rad: the proportional gain, with Ki and Kd at zero, at which the loop swings "
     "steadily, neither growing nor dying away."},
    {"ultimate period", "Tu, s: the period of that steady swing."},
    {"tracking time",
     "Tt, s: how fast back-calculation anti-windup brings the integral back while the voltage "
     "is clamped; the smaller, the faster."},
    {"Tf",
     "the time constant of the derivative filter, s: the D term is low-pass filtered with it, "
     "which smooths the sensor's noise at the cost of some lag."},
    {"Bode plot",
     "the loop gain L over frequency: its magnitude in dB above, its phase in degrees below, "
     "the frequency on a log axis from 0.001 rad/s to the Nyquist frequency \u03C0/\u0394t."},
    {"Nyquist plot",
     "the loop gain L drawn in the complex plane as the frequency runs up, with its mirror "
     "image for the negative frequencies closing the curve. The loop is stable when the whole "
     "curve circles the point \u22121 anticlockwise once for each unstable pole of the open "
     "loop, and not at all when there is none; the open loop's poles on the unit circle (the "
     "plant's integrator at z = 1, and the controller's) are skirted by a small indentation, "
     "which adds a large arc. The nearer the curve passes \u22121, the less robust the "
     "loop."},
    {"gain margin",
     "the factor by which the gain may grow (or, below 1, fall) before the loop becomes "
     "unstable: 1/|L| where the phase of L crosses \u2212180\u00B0, also in dB."},
    {"phase margin",
     "how much more phase lag the loop tolerates: 180\u00B0 plus the phase of L where |L| "
     "crosses 1 (the gain crossover), in degrees."},
    {"delay margin",
     "the extra delay the loop tolerates before it becomes unstable: the phase margin over "
     "the gain crossover frequency, in s and in whole ticks of sensor delay."},
    {"sensitivity peak Ms",
     "the largest |S| = |1/(1 + L)|: how much the loop can amplify a disturbance. 1/Ms is "
     "the nearest the Nyquist curve comes to \u22121; 1.2 to 2 is the usual range."},
    {"complementary peak Mt",
     "the largest |T| = |L/(1 + L)| of the complementary sensitivity, the path from sensor "
     "noise to the output. It is the setpoint's path too only where the setpoint enters as "
     "the error does: with the derivative of the measurement or feedforward it does not."},
    {"load sensitivity |PS|",
     "how much a torque on the arm moves it: the closed loop's angle per N\u00B7m of a load "
     "torque at each frequency, rad/(N\u00B7m); with the loop broken at the voltage, P is "
     "voltage to angle and a torque acts as a voltage of \u03C4/Km, so this is |P\u00B7S|/Km. "
     "Integral action takes it to 0 at low frequency; without it, it ends at 1/(Kp\u00B7Km) "
     "on the unloaded arm."},
    {"noise sensitivity |CS|",
     "how much sensor noise shakes the voltage: the closed loop's volts per rad of noise on "
     "the measured angle at each frequency, V/rad, |C\u00B7S|. The derivative raises it at high "
     "frequency, and its filter brings it down."},
    {"bandwidth",
     "the lowest frequency where |T| falls 3 dB below its value at 0.001 rad/s, rad/s: how "
     "fast a change the loop still follows, in T's sense; where Mt is far above 1 the "
     "resonance, not the bandwidth, is the story."},
    {"feasible design",
     "a choice of the three gains whose experiment meets every goal; a figure that is "
     "undefined (never settled, say) meets none."},
    {"Pareto front",
     "the designs that no other design beats in one figure without losing in the other: along "
     "it, one figure is bettered only at the other's cost."},
    {"peak deviation",
     "the farthest a disturbance pushes the angle from where the loop rested before it, rad."},
    {"recovery time",
     "the time from a disturbance until the angle is back for good within \u00B15 % of the "
     "disturbance's own peak deviation of where it rested, so that it does not depend on "
     "the setpoint, s."},
};

}  // namespace

std::span<const GlossaryEntry> Glossary()
{
    // The span points at the table itself, not at a copy; the table and the literals behind its
    // views last as long as the program, so a caller may keep them.
    return kGlossary;
}

QString ExplainedIfKnown(std::string_view term)
{
    // Both sides become QString because `std::string_view` has no comparison that ignores case.
    const QString wanted = ToQString(term);
    for (const GlossaryEntry& entry : kGlossary) {
        if (ToQString(entry.term).compare(wanted, Qt::CaseInsensitive) == 0) {
            // Passes the table's spelling, not the caller's: "iae" matches "IAE" here, but would
            // throw in `Explained`, which compares exactly.
            return Explained({entry.term});
        }
    }
    // An unknown term is an ordinary result here, not an error, so text of unknown origin can be
    // tried.
    return {};
}

QString Explained(std::initializer_list<std::string_view> terms)
{
    QString tip;
    for (const std::string_view term : terms) {
        // Case counts in this comparison: "Overshoot" does not find "overshoot".
        const auto* entry = std::find_if(std::begin(kGlossary), std::end(kGlossary),
                                         [&](const GlossaryEntry& e) { return e.term == term; });
        if (entry == std::end(kGlossary)) {
            // One missing term fails the whole call, and the paragraphs built so far are dropped
            // with `tip`.
            throw std::logic_error("no glossary entry for " + std::string(term));
        }
        QString name = ToQString(term);
        // Indexing the first character needs a name that is not empty; the lookup above ensures
        // it, as no term in the table is empty. "rise time" becomes "Rise time", while "IAE" stays
        // as it is.
        name[0] = name[0].toUpper();  // it opens a paragraph
        const QString meaning = ToQString(entry->meaning);
        // Name and meaning are escaped before the tags go round them; without that, the < in a
        // meaning such as "|z| < 1" could be read as the start of a tag.
        tip += "<p><b>" + name.toHtmlEscaped() + "</b>: " + meaning.toHtmlEscaped() + "</p>";
    }
    return tip;
}

QString TipParagraph(const QString& text)
{
    // Escaping comes first: done after the replacement, it would turn the inserted line-break tags
    // into visible text.
    return "<p>" + text.toHtmlEscaped().replace('\n', "<br>") + "</p>";
}

}  // namespace pidmodel
