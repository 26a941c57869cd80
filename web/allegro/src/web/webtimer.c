/*
 *      Allegro 4 in a web browser: the timer thread's wait, and the count of
 *      the program's ticks.
 *
 *      The library's Unix timer thread (src/unix/uptimer.c) serves the
 *      browser, but Emscripten's select(), which it waits with elsewhere,
 *      does not wait. It waits here instead, on a futex that is woken when a
 *      timer is installed or the thread is to end, so that it looks again
 *      at once rather than at the tick it was asleep for. The thread reads
 *      the count of changes before it works out its wait, so that a timer
 *      installed while it does so ends the wait too.
 *
 *      The first timer installed is the program's: from it the record of
 *      drawing counts its time (see webgfx.c), and the calls of its
 *      procedure, each a tick given, are counted here as the timer thread
 *      makes them.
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

/* The first timer's procedure and parameter (NULL for one without), and
 * how many times the timer thread has called it.
 */
static void *first_proc = NULL;
static void *first_param = NULL;
static volatile int first_ticks = 0;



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
 *  A timer was installed, `proc' with `param' (NULL for one without): the
 *  first one's time and procedure are kept. Called under the timer's lock,
 *  before the timer thread can call it.
 */
void _web_timer_installed(void *proc, void *param)
{
   double zero = 0, now = emscripten_get_now();

   if (__atomic_load_n(&first_proc, __ATOMIC_SEQ_CST))
      return;
   __atomic_store_n(&first_param, param, __ATOMIC_SEQ_CST);
   __atomic_store_n(&first_proc, proc, __ATOMIC_SEQ_CST);
   __atomic_compare_exchange(&first_installed, &zero, &now, FALSE, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}



/* _web_timer_ticking:
 *  The timer thread is about to call `proc' with `param' for a tick:
 *  counted if it is the first timer's.
 */
void _web_timer_ticking(void *proc, void *param)
{
   if ((proc == __atomic_load_n(&first_proc, __ATOMIC_SEQ_CST)) &&
       (param == __atomic_load_n(&first_param, __ATOMIC_SEQ_CST)))
      __atomic_add_fetch(&first_ticks, 1, __ATOMIC_SEQ_CST);
}



/* _web_timer_ticks:
 *  How many ticks the first timer has given so far.
 */
int _web_timer_ticks(void)
{
   return __atomic_load_n(&first_ticks, __ATOMIC_SEQ_CST);
}



/* _web_timer_ticks_address:
 *  Where the count of the first timer's ticks is, for the page to read.
 */
volatile int *_web_timer_ticks_address(void)
{
   return &first_ticks;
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
