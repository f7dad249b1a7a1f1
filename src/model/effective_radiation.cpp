// The flux of effective radiation, evaluated with the arithmetic that defines its exact result:
// every formula on the x87 unit (64-bit significand, round to nearest, ties to even), every
// quantity rounded to double when it is stored, and later formulas reading the stored double. Doing
// the arithmetic in plain double instead changes the last bits of F0, so the order of operations
// and the points where values are rounded to double are part of the result, not a detail.
#include "model/effective_radiation.h"

#include <array>
#include <cstddef>
#include <limits>

#if defined(__x86_64__)
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format (64-bit significand); do not build "
              "with -mlong-double-64 or -mlong-double-128");
#else
#error \
    "effrad needs x87 extended precision (long double with a 64-bit significand, as on x86-64);" \
    " on this machine the computed flux would not be exact"
#endif

namespace effrad {

namespace {

// Constants of the formulas, held as the extended values nearest to their decimals: the L suffix
// matters, a double literal widened to long double would be a different number.
constexpr long double STBO = 5.67e-8L;     // Stefan–Boltzmann constant, W·m⁻²·K⁻⁴
constexpr long double KELVIN = 273.15L;    // °C → K
constexpr long double KV_BASE = 0.264L;    // humidity factor at a dew point of 0 °C
constexpr long double KV_SLOPE = 0.0057L;  // decrease of the humidity factor per °C of dew point

// Cloud coefficient of each 5-degree latitude band, from the equator up; the last band runs from
// 75 to 90 degrees. Unlike the constants above these are doubles (the doubles nearest to the
// decimals): COB is a stored quantity, and it is read from the table unchanged.
constexpr std::array<double, 16> CLOUD_TABLE = {0.50, 0.52, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65,
                                                0.68, 0.70, 0.72, 0.74, 0.76, 0.78, 0.80, 0.82};

// (t + 273.15)⁴ as x⁴ = (x²)², each product rounded to the extended format.
long double fourth_power_kelvin(double t) {
    const long double x = t + KELVIN;
    const long double x2 = x * x;
    return x2 * x2;
}

}  // namespace

double cloud_coefficient(std::int16_t GS) {
    // First band whose upper end (4, 9, ..., 74) is not below GS; everything above takes the last
    // band. Written as the search rather than GS / 5 so that the band ends stay exactly those of
    // the table, including the wide last band.
    int upper_end = 4;
    for (std::size_t band = 0; band + 1 < CLOUD_TABLE.size(); ++band) {
        if (GS <= upper_end) return CLOUD_TABLE[band];
        upper_end += 5;
    }
    return CLOUD_TABLE.back();
}

Quantities compute_effective_radiation(const Entries& entries) {
    const double T = entries.T;
    const double TD = entries.TD;
    const double N = entries.N;
    const double T0 = entries.T0;
    const double D = entries.D;

    Quantities q;
    q.F1 = static_cast<double>(fourth_power_kelvin(T) * STBO);
    // The fourth power of T is computed again rather than recovered from F1: F1 holds it only
    // multiplied by STBO and rounded to double.
    q.KT = static_cast<double>((fourth_power_kelvin(T0) - fourth_power_kelvin(T)) * STBO);
    q.KV = static_cast<double>(KV_BASE - TD * KV_SLOPE);
    q.COB = cloud_coefficient(entries.GS);
    q.KOB = static_cast<double>(1.0L - (static_cast<long double>(N) * N) * q.COB);
    // With D = 0 the product is a zero carrying the sign of the bracket: a colder surface gives
    // -0, which the result line shows as "-0.00".
    q.F0 = static_cast<double>(((static_cast<long double>(q.KV) * q.F1) * q.KOB + q.KT) *
                               static_cast<long double>(D));
    return q;
}

}  // namespace effrad
