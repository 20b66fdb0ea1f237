#include "platform/Scene.h"
#include "engine/core/World.h"
#include <nlohmann/json.hpp>
#include <vector>
#include "../../good/Scripts/Lantern.h"
#include "Scripts/Missing.h"
#include "platform/../../engine/core/World.h"
#include DH_HEADER
