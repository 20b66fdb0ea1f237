#pragma once
// An enemy of the house. The hub keeps a list of them; their behaviour (sight, hearing, chase,
// attack) comes with the enemies themselves.
#include "platform/Script.h"

namespace dh {

class EnemyAI : public Script {};

}  // namespace dh
