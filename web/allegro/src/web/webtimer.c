/*
 *      Allegro 4 in a web browser: the timer thread's wait.
 *
 *      The library's Unix timer thread (src/unix/uptimer.c) serves the
 *      browser, but Emscripten's select(), which it waits with elsewhere,
 *      does not wait. It waits here instead, on a futex that is woken when a
 *      timer is installed or the thread is to end, so that it looks again
 *      at once rather than at the tick it was asleep for. The thread reads
 *      the count of changes before it works out its wait, so that a timer
 *      installed while it does so ends the wait too.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <math.h>
#include <emscripten.h>
#include <emscripten/threading.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


/* Counts the changes to the timers; the thread waits for it to move on. */
static volatile int timer_changes = 0;

/* When the first timer was installed (emscripten_get_now), 0 before. */
static double first_installed = 0;



/* _web_timer_changes:
 *  How many times the timers have changed so far: read before the thread
 *  works out how long to wait, and handed to _web_timer_wait, so that a
 *  change in between ends the wait at once rather than being missed.
 */
int _web_timer_changes(void)
{
   return __atomic_load_n(&timer_changes, __ATOMIC_SEQ_CST);
}



/* _web_timer_wait:
 *  Waits `us' microseconds, or less if the timers have changed since they
 *  were `seen' changed that many times.
 */
void _web_timer_wait(int seen, long us)
{
   emscripten_futex_wait((void *)&timer_changes, seen, us / 1000.0);
}



/* _web_timer_installed:
 *  A timer was installed: the first one's time is kept, and the timer
 *  thread stops waiting.
 */
void _web_timer_installed(void)
{
   double zero = 0, now = emscripten_get_now();

   __atomic_compare_exchange(&first_installed, &zero, &now, FALSE, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
   _web_timer_changed();
}



/* _web_timer_started:
 *  When the first timer was installed, on the clock of emscripten_get_now;
 *  0 if none has been.
 */
double _web_timer_started(void)
{
   double started;

   __atomic_load(&first_installed, &started, __ATOMIC_SEQ_CST);
   return started;
}



/* _web_timer_changed:
 *  A timer was installed, or the timer thread is to end: it stops waiting.
 */
void _web_timer_changed(void)
{
   __atomic_add_fetch(&timer_changes, 1, __ATOMIC_SEQ_CST);
   emscripten_futex_wake((void *)&timer_changes, 1);
}
