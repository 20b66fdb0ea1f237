#include "bot/Eyes.h"
#include "engine/core/World.h"
#include "Scripts/Lock.h"
#include "platform/Scene.h"
