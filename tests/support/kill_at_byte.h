// Kills a process part-way through writing one chosen file (kill_at_byte.cpp).
#pragma once

extern "C" {

// Reads TQ_KILL_FILE, TQ_KILL_AFTER and TQ_KILL_ARMED again and starts counting
// from zero; call it once the variables are set, while no other thread writes.
void tq_kill_at_byte_arm();
}
