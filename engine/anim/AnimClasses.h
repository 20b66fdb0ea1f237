#pragma once
namespace dh {
/// Registers Animator (once; safe to call again).
void RegisterAnimClasses();
}  // namespace dh
