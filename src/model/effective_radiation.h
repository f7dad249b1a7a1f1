// The flux of effective radiation: what a surface loses in long-wave radiation, W/m².
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/arithmetic.h"

namespace effrad {

// The six values the user enters, already checked against their ranges. The short upper-case
// names here and in Quantities (TD, N, GS, D; F1, KT, ...) are the system's own names for its
// variables, kept on purpose: not to be renamed. Interfaces name the entries
// T, Td, n, lat, T0, eps (kEntryRows in entries/entry_table.h).
struct Entries {
    double T = 0.0;       // air temperature, °C, -30..50
    double TD = 0.0;      // dew point, °C, -30..50
    double N = 0.0;       // cloudiness, fraction of the sky, 0..1
    std::int16_t GS = 0;  // latitude, whole degrees, 0..90
    double T0 = 0.0;      // temperature of the radiating surface, °C, -50..200
    double D = 0.0;       // relative emissivity of the surface, 0..1
};

// Every quantity of the computation, each as the double it is stored in.
struct Quantities {
    double F1 = 0.0;   // black-body emission of the air, W/m²
    double KT = 0.0;   // surface–air temperature term, W/m²
    double KV = 0.0;   // humidity factor
    double COB = 0.0;  // cloud coefficient of the latitude band
    double KOB = 0.0;  // cloud factor
    double F0 = 0.0;   // flux of effective radiation, W/m²
};

// The cloud coefficient of the 5-degree latitude band holding GS (0..90).
double cloud_coefficient(std::int16_t GS);

// Evaluates every formula in x87 extended precision and rounds each quantity to double as it is
// stored; later formulas read the stored doubles. With the arithmetic of this build: the x87 unit
// where there is one (unless the build forces software), the software arithmetic elsewhere.
Quantities compute_effective_radiation(const Entries& entries);

// The same for many entries at once (out as long as entries), as fast as this build computes
// them: one at a time on the x87 unit, over vector lanes in the software arithmetic.
void compute_effective_radiation(std::span<const Entries> entries, std::span<Quantities> out);

// F0 computed in plain double arithmetic, and a bound of its distance from the stored F0 that
// compute_effective_radiation gives for the same entries: for output that shows F0 only to a few
// decimals, where the software arithmetic's exact F0 is needed only near a rounding boundary.
struct FluxEstimate {
    double F0;
    // Infinity where no bound is known (an entry outside its range, a tiny D); zero where F0 is
    // exactly the stored F0 (a zero D, the bracket's sign settled).
    double bound;
};
FluxEstimate estimate_flux(const Entries& entries);

// The same computation with the software extended arithmetic, on every platform.
Quantities compute_effective_radiation_software(const Entries& entries);

// The software computation of many entries at once (out as long as entries), each giving the same
// bits as above: the pair arithmetic over the widest vector lanes the processor has, and
// SoftExtended for the entries the pair arithmetic cannot decide.
void compute_effective_radiation_software(std::span<const Entries> entries,
                                          std::span<Quantities> out);

// The width of those lanes on this processor (1 without vector code).
int software_lane_width();

#if EFFRAD_HAS_X87
// The same computation on the x87 unit.
Quantities compute_effective_radiation_x87(const Entries& entries);
#endif

}  // namespace effrad
