#pragma once
// The tables the game keeps in files of the program folder ("Users.dat", "Records.dat"), listed
// once: from this list the context makes and frees each table, start-up sweeps the folder that
// links named after its file lead to and loads it, the application keeps its file in step with
// it and saves it at shut-down, mkdata never writes its file, and the tests crash-test its save.
// A new table is one more row of the list (game/SavedTables.cpp).
#include "game/RecordFile.h"

#include <span>

class AppContext;

struct SavedTable {
    // The file's name in the program folder.
    const char16_t* fileName;
    // The context's table; null until the context makes it.
    RecordFile* (*in)(const AppContext& ctx);
    // Gives the context its table, empty.
    void (*make)(AppContext& ctx);
    // Frees the context's table (nothing is saved).
    void (*free)(AppContext& ctx);
};

// Every saved table, in the order start-up loads them; shut-down saves them in the reverse order.
std::span<const SavedTable> SavedTables();
