/*
 * Gives tests a number for how different two colours look. labOf() converts each colour to Lab,
 * and difference() compares two such values; equal ones give 0, and swapping them does not change
 * the result.
 */
#pragma once

#include <QColor>

#include <cmath>

// The CIEDE2000 colour difference of two sRGB colours (D65), as Sharma, Wu
// and Dalal give it ("The CIEDE2000 Color-Difference Formula", 2005).
namespace Ciede2000 {

// L is the lightness, 0 for black to 100 for white; a and b are both near 0 for greys.
struct Lab {
    double L, a, b;
};

inline Lab labOf(const QColor& colour) {
    const auto linear = [](double c) {
        // Undoes the sRGB gamma, since the matrix below holds only for linear light.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(colour.redF()), g = linear(colour.greenF()), b = linear(colour.blueF());
    // The three factors add up to the divisor, so white gives x = 1; y and z work alike, and white
    // becomes L = 100 with a and b near 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline double difference(const Lab& one, const Lab& two) {
    const double pi = 3.14159265358979323846;
    const auto rad = [pi](double degrees) { return degrees * pi / 180; };
    const auto deg = [pi](double radians) { return radians * 180 / pi; };
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Near 0.5 for greyish colours and near 0 for strong ones, so a is stretched by up to half
    // where the chroma is small.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
    const double c1p = std::hypot(a1, one.b), c2p = std::hypot(a2, two.b);
    const auto hue = [&deg](double b, double a) {
        // A grey has no hue; 0 stands for it, which the mean hue below relies on.
        if (a == 0 && b == 0)
            return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
    const double dL = two.L - one.L, dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees the plain difference is
        // -340, which becomes 20.
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh) / 2);
    const double lMean = (one.L + two.L) / 2, cMean = (c1p + c2p) / 2;
    // With a grey involved the sum is already the other colour's hue, because the grey adds 0.
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        // Hues more than 180 degrees apart are averaged across 0: 350 and 20 add up to 370 and
        // give 5, not 185.
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean)) +
                     0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    // Largest at a mean hue of 275 degrees and fading quickly on both sides, so the rT term
    // matters only for blues.
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = std::pow(cMean, 7);
    const double rC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7)));
    const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sC = 1 + 0.045 * cMean, sH = 1 + 0.015 * cMean * t;
    const double rT = -std::sin(rad(2 * dTheta)) * rC;
    // The last term couples chroma and hue, and can be negative.
    return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                     rT * (dC / sC) * (dH / sH));
}

} // namespace Ciede2000
