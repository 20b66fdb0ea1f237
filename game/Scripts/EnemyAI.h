#pragma once
// An enemy of the house. The hub keeps a list of them; their behaviour (sight, hearing, chase,
// attack) comes with the enemies themselves.
#include "platform/MonoBehaviour.h"

namespace dh {

class EnemyAI : public MonoBehaviour {};

}  // namespace dh
