# The benchmark's plots, from the data that combsweep-bench --plots wrote into
# `data`, as SVG files in `out`: the rows' lateness (of the native programs,
# and of the browser engines, if they were measured), their jitter and a
# held-up sweep's catch-up.
#
#   gnuplot -e "data='DIR'; out='docs'" bench/plots.gp
set terminal svg size 800,420 dynamic font "sans,12" background rgb "white"
set grid lc rgb "#dddddd"
set key top left box opaque
load data.'/programs.gp'  # how many programs pace.dat, engines.dat and jitter.dat have a block for

set output out.'/pace.svg'
set title "When each row showed against when the timer made it due (first run of each)"
set xlabel "row"
set ylabel "ms late (the median row on time)"
set xrange [1:479]
plot for [i=0:native-1] data.'/pace.dat' index i using 1:2 with lines lw 1.5 title columnheader(2)

if (engines > 0) {
  set output out.'/engines.svg'
  set title "The browser build in each engine: when each row showed against when it was due (first run)"
  plot for [i=0:engines-1] data.'/engines.dat' index i using 1:2 with lines lw 1.5 title columnheader(2)
}

set output out.'/jitter.svg'
set title "How far the rows showed from the pace's line (every row of every run; the few beyond 30 ms left out)"
set xlabel "ms from the line"
set ylabel "% of the rows"
set key top right
set xrange [0:30]
set yrange [0:*]
set style fill transparent solid 0.45 noborder
set boxwidth 1
plot for [i=0:programs-1] data.'/jitter.dat' index i using 1:2 with boxes title columnheader(2)

set output out.'/catch-up.svg'
set title "A sweep held up for 140 ms at row 100, and its catch-up"
set key top left
set xlabel "s after row 1"
set ylabel "row"
set xrange [*:*]
set yrange [0:480]
set style fill empty
plot data.'/catch-up.dat' using 3:1 with lines lw 1 dt 2 lc rgb "#888888" title "when each row was due", \
     data.'/catch-up.dat' using 2:1 with points pt 7 ps 0.3 lc rgb "#1f5fbf" title "when it showed"
