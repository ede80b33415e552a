#pragma once
// The table file of TrigTables: the sine, cosine, arc tangent and arc cosine tables back to
// back, little-endian, with no header.
#include "foundation/TrigTables.h"

#include <cstdint>
#include <vector>

// The bytes of a table file holding the tables of t (which must have them).
std::vector<uint8_t> EncodeTrigTables(const TrigTables& t);
