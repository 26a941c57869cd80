/*
 *      Allegro 4 in a web browser: the timer thread's wait.
 *
 *      The library's Unix timer thread (src/unix/uptimer.c) serves the
 *      browser, but Emscripten's select(), which it waits with elsewhere,
 *      does not wait. It waits here instead, on a futex that is woken when a
 *      timer is installed or the thread is to end, so that it looks again
 *      at once rather than at the tick it was asleep for.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <math.h>
#include <emscripten/threading.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


/* Counts the changes to the timers; the thread waits for it to move on. */
static volatile int timer_changes = 0;



/* _web_timer_wait:
 *  Waits `us' microseconds, or less if the timers change meanwhile.
 */
void _web_timer_wait(long us)
{
   int seen = __atomic_load_n(&timer_changes, __ATOMIC_SEQ_CST);

   emscripten_futex_wait((void *)&timer_changes, seen, us / 1000.0);
}



/* _web_timer_changed:
 *  A timer was installed, or the timer thread is to end: it stops waiting.
 */
void _web_timer_changed(void)
{
   __atomic_add_fetch(&timer_changes, 1, __ATOMIC_SEQ_CST);
   emscripten_futex_wake((void *)&timer_changes, 1);
}
