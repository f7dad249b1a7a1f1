# The flux of effective radiation in double precision, as a yardstick for the program: prints each
# result with two decimals. The formula and the cloud table are those of
# src/model/effective_radiation.cpp. It reads what the program reads:
#   the piped dialogue (the default): seven lines per calculation, T, Td, n, latitude, T0, d and
#   the answer to the repeat question;
#   a table (-v rows=1): one calculation per line, the six values separated by blanks.
BEGIN {
    split("0.50 0.52 0.55 0.57 0.59 0.61 0.63 0.65 0.68 0.70 0.72 0.74 0.76 0.78 0.80 0.82",
          cloud, " ")
}
function flux(t, td, n, latitude, t0, d,    band, x, x4, y, y4, kv, kob) {
    band = int(latitude / 5) + 1
    if (band > 16) band = 16
    x = t + 273.15; x4 = x * x * x * x
    y = t0 + 273.15; y4 = y * y * y * y
    kv = 0.264 - td * 0.0057
    kob = 1 - n * n * cloud[band]
    return (kv * 5.67e-8 * x4 * kob + 5.67e-8 * (y4 - x4)) * d
}
rows { printf "%.2f\n", flux($1, $2, $3, $4, $5, $6); next }
{ line = (NR - 1) % 7 }
line == 0 { t = $1 }
line == 1 { td = $1 }
line == 2 { n = $1 }
line == 3 { latitude = $1 }
line == 4 { t0 = $1 }
line == 5 { printf "%.2f\n", flux(t, td, n, latitude, t0, $1) }
