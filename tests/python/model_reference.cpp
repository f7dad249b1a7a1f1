// The model called directly, for the Python tests: each line of standard input holds the six
// entries T TD N GS T0 D (reals as strtod reads them, hexadecimal included; GS an integer), and
// each line of standard output the quantities F1 KT KV COB KOB F0 in hexadecimal (%a), exact.
// Nothing is checked: out-of-range entries are computed as they are.
#include <cstdio>
#include <cstdlib>

#include "model/effective_radiation.h"

int main() {
    char T[64], TD[64], N[64], GS_text[64], T0[64], D[64];
    while (std::scanf("%63s %63s %63s %63s %63s %63s", T, TD, N, GS_text, T0, D) == 6) {
        const long GS = std::strtol(GS_text, nullptr, 10);
        effrad::Entries entries;
        entries.T = std::strtod(T, nullptr);
        entries.TD = std::strtod(TD, nullptr);
        entries.N = std::strtod(N, nullptr);
        entries.GS = static_cast<std::int16_t>(GS);
        entries.T0 = std::strtod(T0, nullptr);
        entries.D = std::strtod(D, nullptr);
        const effrad::Quantities q = effrad::compute_effective_radiation(entries);
        static_cast<void>(std::printf("%a %a %a %a %a %a\n", q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0));
    }
    return 0;
}
