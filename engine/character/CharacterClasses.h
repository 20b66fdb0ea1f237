#pragma once
namespace dh {
/// Registers CameraController (once; safe to call again). CharacterMover, a collider, is
/// registered with the physics classes.
void RegisterCharacterClasses();
}  // namespace dh
