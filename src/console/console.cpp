/*
 * Puts a real as fixed-point text, leaving the flush to the caller.
 */
#include "console/console.h"

#include "text/fixed_point.h"

namespace effrad {

void Console::put_real(double x, int width, int decimals) {
    put(format_fixed(x, width, decimals));
}

}  // namespace effrad
