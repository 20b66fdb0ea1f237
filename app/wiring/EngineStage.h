#pragma once
// The checker's stage on the engine (tools/check/Stage.h): the scene loader's staging (objects
// read and wired, never woken) and a Recast/Detour mesh of its own.
#include "check/Stage.h"
#include "engine/nav/NavWorld.h"

namespace dh {

/// The stage; it keeps nothing between calls, so one serves every check and plan.
const check::SceneStage& EngineStage();

/// A navigation query's answer in the tools' words.
check::PathStatus ToCheckStatus(nav::PathStatus status);

}  // namespace dh
