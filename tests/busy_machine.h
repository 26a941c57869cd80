// The busy loops that tests/busy_machine.cpp runs beside a test program's tests
// (none unless COMBSWEEP_BUSY_LOOPS asks for them), stopped for a while and let
// go on: a test whose start-up is not what it tests (Wine's) stops them until
// the program's window shows.
#pragma once

void stop_busy_loops();
void resume_busy_loops();
