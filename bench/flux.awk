# The flux of effective radiation in double precision, for comparison: one line of six values in,
# the flux with two decimals out.
BEGIN {
    split("0.50 0.52 0.55 0.57 0.59 0.61 0.63 0.65 0.68 0.70 0.72 0.74 0.76 0.78 0.80 0.82", cob, " ")
}
{
    t = $1 + 273.15; t0 = $5 + 273.15
    f1 = t * t * t * t * 5.67e-8
    kt = (t0 * t0 * t0 * t0 - t * t * t * t) * 5.67e-8
    kv = 0.264 - $2 * 0.0057
    band = int($4 / 5); if (band > 15) band = 15
    kob = 1 - $3 * $3 * cob[band + 1]
    printf "%.2f\n", (kv * f1 * kob + kt) * $6
}
