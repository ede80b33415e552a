#include "game/ProfileField.h"

namespace {

// The game has one thread; 0 is kept for a table that cannot tell its changes.
uint64_t changes = 1;

}

uint64_t ProfileChangeCount() { return changes; }

void CountProfileChange() { changes++; }
