/*
 *      When the first tick of a timer comes: a program of the tests' own
 *      (tests/timer_start_test.cpp), built with the library as combsweep is.
 *      It starts the library's timers, waits GAP ms, installs a timer of
 *      PERIOD ms and reports, on its standard output, how long after
 *      install_int_ex() its first tick came, in ms, and how many ticks had
 *      come by the time it saw the first:
 *
 *        first_tick GAP PERIOD
 *        first tick after 100.2 ms, 1 at once
 *
 *      It ends with 0, or with 1 (and the library's words) if the library
 *      cannot start, and with 2 if no tick comes within 10 s.
 */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <allegro.h>

static volatile int ticks = 0;

static void tick(void)
{
   ticks++;
}
END_OF_FUNCTION(tick)

static double now_ms(void)
{
   struct timespec now;

   clock_gettime(CLOCK_MONOTONIC, &now);
   return now.tv_sec * 1000.0 + now.tv_nsec / 1000000.0;
}

int main(int argc, char *argv[])
{
   int gap = (argc > 1) ? atoi(argv[1]) : 40;
   int period = (argc > 2) ? atoi(argv[2]) : 100;
   double installed, first;
   int seen;

   if ((allegro_init() != 0) || (install_timer() != 0)) {
      fprintf(stderr, "%s\n", allegro_error);
      return 1;
   }
   LOCK_FUNCTION(tick);
   LOCK_VARIABLE(ticks);
   rest(gap);

   installed = now_ms();
   install_int_ex(tick, MSEC_TO_TIMER(period));
   while ((ticks == 0) && (now_ms() - installed < 10000.0))
      ;
   first = now_ms();
   seen = ticks;
   if (seen == 0) {
      printf("no tick within 10 s\n");
      return 2;
   }
   printf("first tick after %.1f ms, %d at once\n", first - installed, seen);
   return 0;
}
END_OF_MAIN()
