# The flux of effective radiation over a CSV of observations `station,date,T,Td,n,lat,T0,eps`
# (header first), in double precision, as a yardstick for `effrad --table`: prints each line with
# `,F` added, F with two decimals, empty for a row with a missing or out-of-range value.
# Run with `awk -F, -f bench/real_tables.awk FILE`. The six inputs are the last six fields,
# counted from the end of the line: a quoted station name holding commas splits into more fields
# at the start, and none of the inputs can hold a comma. The formula and the cloud table are those
# of bench/effective_radiation.awk; the latitude stands for the whole degrees below its absolute
# value, as the table mode reads it.
BEGIN {
    split("0.50 0.52 0.55 0.57 0.59 0.61 0.63 0.65 0.68 0.70 0.72 0.74 0.76 0.78 0.80 0.82",
          cloud, " ")
    number = "^[-+]?[0-9]+(\\.[0-9]*)?$"
}
NR == 1 { print $0 ",F"; next }
{
    t = $(NF - 5); td = $(NF - 4); n = $(NF - 3); latitude = $(NF - 2); t0 = $(NF - 1); d = $NF
    if (t !~ number || td !~ number || n !~ number || latitude !~ number || t0 !~ number ||
        d !~ number || t < -30 || t > 50 || td < -30 || td > 50 || n < 0 || n > 1 ||
        latitude < -90 || latitude > 90 || t0 < -50 || t0 > 200 || d < 0 || d > 1) {
        print $0 ","
        next
    }
    if (latitude < 0) latitude = -latitude
    band = int(int(latitude) / 5) + 1
    if (band > 16) band = 16
    x = t + 273.15; x4 = x * x * x * x
    y = t0 + 273.15; y4 = y * y * y * y
    kv = 0.264 - td * 0.0057
    kob = 1 - n * n * cloud[band]
    printf "%s,%.2f\n", $0, (kv * 5.67e-8 * x4 * kob + 5.67e-8 * (y4 - x4)) * d
}
