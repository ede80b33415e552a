/*
 * Maps each reason to the short phrase a level maker's log shows; a value that no case lists falls
 * out of the switch and gets "unknown".
 */
#include "game/LevelRefusal.h"

const char* RefusalText(LevelRefusal refusal)
{
    switch (refusal) {
    case LevelRefusal::None:
        return "none";
    case LevelRefusal::NotFound:
        return "the file is not there";
    case LevelRefusal::Damaged:
        return "the file is damaged";
    case LevelRefusal::TooLarge:
        return "the file is over 2 MB";
    case LevelRefusal::OutsideWorld:
        return "a point lies outside the world";
    case LevelRefusal::TooDeep:
        return "the ground is too deep to build";
    case LevelRefusal::TooLong:
        return "the ground's edges would take too long to enter into the collision grid";
    case LevelRefusal::GridTooBig:
        return "the collision grid would be over its memory";
    case LevelRefusal::TooCrowded:
        return "too many vertices for one step to meet";
    case LevelRefusal::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}
