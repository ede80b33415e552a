#pragma once
// A plain view of the run for the game view until the level scene draws itself: every body of
// the physics world as lines (the ground's outlines, the objects, the bike with its springs) on
// black, centred where the camera looks, and the bottom panel below it.
class PhysicsWorld;
class Surface;

// Draws the world into the 240 x 240 game view at the top of screen, and the bottom panel
// (its menu image, or a plain panel without it) below.
void DrawWireframeView(const PhysicsWorld& world, Surface& screen);
