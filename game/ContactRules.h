#pragma once
// The game's step listener: after every physics step (and every replayed step) it centres the
// game view on the bike, shifted by the look-ahead, and applies the game's rules to the contacts
// the step left on the bike's frame and wheels: the exit finishes the race once no food is left,
// food is taken (and may turn gravity), a killer or the head on the ground crashes the bike.
// Every rule of a step applies in order, so the last one wins.
class PhysicsWorld;
class RigidBody;

// Strength of the gravity a food object may turn.
constexpr float FOOD_GRAVITY_STRENGTH = 450.0f;

// View centre and camera (of a world whose level is a scene), then the rules for the frame, the
// left and the right wheel over the world's ground. The time step is not used.
void UpdateViewAndRules(PhysicsWorld& world, float dt);
// The rules for one body's contacts, in contact order; head is set for the frame.
void ApplyContactRules(PhysicsWorld& world, RigidBody* body, bool head);
