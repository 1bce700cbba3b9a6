# Sourced by the job benchmarks: a clock in nanoseconds, milliseconds between two readings,
# the median of numbers on standard input.
now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
