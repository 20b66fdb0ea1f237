#!/usr/bin/env python3
"""Writes scenes/WorldTest.json: a hall and the enemies' room behind a wall with two doors.

The hall (south of z = 12) holds the escape route along z = 0 (steering wheel, boat lock, boat
key, the boat with its get-in volume and engine), the weapons and ammunition, a lever, the
three-part fuse box, a picture frame on the east wall, a ladder to a loft, a teleport pad,
the octopus pond and two hiding places (a wardrobe by the west doorway, a bed in the south-east). The enemies' room (north) holds Zorva and Kettor with their waypoints; the
west door is locked (the lever unlocks it), the east door is not.
Every item lies in all three layouts (one copy per layout at the same spot), so scripted runs
play the same whatever layout the game draws.

The enemies are the figures of scenes/parts/Figures.json, the doors the leaf of
parts/DoorTemplate.json, and the attack-camera targets, the boat and the picture frame the rigs of
parts/Rigs.json (python3 scripts/make_figures.py writes those): each is copied in here and given
its game components, so the scene plays the same clips the parts show.

    python3 scripts/make_worldtest.py [--out DIR]   (DIR/scenes/WorldTest.json; the parts are read
                                                    from DIR when make_figures.py wrote them there)
"""
import copy
import json
import os

from outroot import generated_input, output_root

ROOT = output_root(__doc__)


def templates(part):
    with open(generated_input(ROOT, "scenes/parts/" + part)) as f:
        return {t["name"]: t for t in json.load(f)["templates"]}


FIGURES = templates("Figures.json")
DOORS = templates("DoorTemplate.json")
RIGS = templates("Rigs.json")


def instance(template, name, **fields):
    """A copy of a part's template under a new name, with the given object fields."""
    o = copy.deepcopy(template)
    o["name"] = name
    o.update(fields)
    return o


def component(o, kind):
    return next(c for c in o["components"] if c["type"] == kind)


def box(name, pos, size, material="Materials/Wall.json", nav=True, tag=None, layer=None, extra=None, children=None):
    o = {"name": name, "position": pos,
         "components": [{"type": "BoxCollider", "size": size, **({"navigationStatic": True} if nav else {})},
                        {"type": "MeshView", "primitive": "Box", "size": size, "material": material}] + (extra or [])}
    if tag: o["tag"] = tag
    if layer is not None: o["layer"] = layer
    if children: o["children"] = children
    return o


def volume(size, center=None):
    c = {"type": "BoxCollider", "isVolume": True, "size": size}
    if center: c["center"] = center
    return c


def item(name, itemtype, pos, combination, fields=None, color=(0.7, 0.6, 0.3), children=None):
    o = {"name": name, "layer": 8, "position": pos, "components": [
        {"type": "PhysicsBody", "mass": 0.5},
        {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]},
        {"type": "BoxCollider", "isVolume": True, "size": [0.3, 0.3, 0.3]},
        {"type": "AudioSource", "playOnActivate": False},
        {"type": "MeshView", "primitive": "Box", "size": [0.2, 0.2, 0.2], "material": {"color": list(color)}},
        {"type": "Item", "itemtype": itemtype, "combination": combination, "GroundHitClip": "Audio/GroundHit.wav",
         **(fields or {})}]}
    if children: o["children"] = children
    return o


def all_layouts(name, itemtype, pos, **kw):
    return [{"name": "Layout%d" % c, "children": [item(name, itemtype, pos, c, **kw)]} for c in range(3)]


def bullet(name, weapon, pos, combination):
    return {"name": name, "layer": 8, "position": pos, "components": [
        {"type": "PhysicsBody", "mass": 0.05},
        {"type": "SphereCollider", "radius": 0.06},
        {"type": "MeshView", "primitive": "Sphere", "size": [0.12, 0.12, 0.12],
         "material": {"color": [0.9, 0.1, 0.1] if weapon == "Shotgun" else [0.1, 0.6, 0.9]}},
        {"type": "Bullet", "WeaponType": weapon, "combination": combination, "BulletForce": 20}]}


def hand(name, muzzle=False):
    o = {"name": name, "active": False, "components": [
        {"type": "MeshView", "primitive": "Box", "size": [0.08, 0.08, 0.25], "material": {"color": [0.5, 0.5, 0.55]}}]}
    if muzzle:
        o["children"] = [{"name": "Muzzle", "active": False, "position": [0, 0.06, 0.3],
                          "components": [{"type": "MeshView", "primitive": "Sphere", "size": [0.05, 0.05, 0.05],
                                          "material": {"color": [0.9, 0.2, 0.1]}}]}]
    return o


def door(name, pos, locked):
    # The template's Door object is the doorway (its origin on the floor at the doorway's
    # middle); its Leaf turns on the hinge and carries the Door with the animator, collider,
    # obstacle and creak. The obstacle spans the whole doorway, so a locked door bars it.
    d = instance(DOORS["Door"], name, position=pos)
    leaf = d["children"][0]
    obstacle = component(leaf, "NavObstacle")
    obstacle["size"] = [1.4, 2.2, 0.6]
    component(leaf, "AudioSource")["playOnActivate"] = False
    leaf["components"].append({"type": "Door", "isLocked": locked})
    return d


def enemy(name, spawn, cam):
    # The figure's own components (animator, footsteps, collider, agent) and its children (the
    # jointed body, the chase voice) make up the enemy's object, so the clip events (footsteps,
    # the roar, the blow's OnPlayerHit) reach its EnemyAI.
    path = "Enemies/%sSpawn/%s" % (name, name)
    o = instance(FIGURES[name + "Figure"], name)
    component(o, "AudioSource")["playOnActivate"] = False
    agent = component(o, "NavAgent")
    # The agent walks right up to its goal (the EnemyAI has its own arrival tolerance), so a
    # chase closes to within AttackDistance of the player's view.
    agent.update({"radius": 0.4, "acceleration": 8, "turnSpeed": 360, "stopDistance": 0})
    voice = next(c for c in o["children"] if c["name"] == "ChaseVoice")
    voice["components"][0]["playOnActivate"] = False
    # The attack camera's target: a rig in front of the enemy's face, looking back at it (up at
    # tall Zorva, down at stooping Kettor, whose head juts forward); at the blow "DeathFall"
    # drops it (and the camera following it) to the floor.
    o["children"].append(instance(RIGS["AttackCamRig"], "AtackCamTarget", position=cam[0], rotation=cam[1]))
    # AttackDistance is measured to the player's view, 1.4 m up: 2 m is an arm's length (1.4 m)
    # across the floor, which the two bodies' colliders let the enemy reach.
    o["components"].append(
        {"type": "EnemyAI", "WalkSpeed": 2, "RunSpeed": 4, "WaypointPauseDuration": 2, "FieldOfView": 110,
         "MaxSightDistance": 20, "WithinDistance": 2.5, "StoppingDistance": 0.5, "AttackDistance": 2.0,
         "ZorvasHead": {"ref": path + "/Body/Torso/Head"},
         "AtackCamTarget": {"ref": path + "/AtackCamTarget"},
         "ChaseVoice": {"ref": path + "/ChaseVoice"},
         "WayPointParent": {"ref": "Enemies/%sWaypoints" % name}})
    return {"name": name + "Spawn", "position": spawn, "children": [o]}


def waypoints(name, points):
    return {"name": name + "Waypoints", "children": [{"name": "WP%d" % i, "position": p} for i, p in enumerate(points)]}


objects = []
# ---- the house ----
walls = [
    box("Floor", [0, -0.5, 5], [30, 1, 40], material="Materials/Floor.json", tag="Ground", layer=9),
    box("NorthWall", [0, 1.5, 25.1], [30.4, 3, 0.2]),
    box("SouthWall", [0, 1.5, -15.1], [30.4, 3, 0.2]),
    # The west wall has the boathouse's opening at z = -2.2 to 2.2: the boat leaves through it
    # across the lake outside; an invisible bar keeps the player in.
    box("WestWallSouth", [-15.1, 1.5, -8.65], [0.2, 3, 12.9]),
    box("WestWallNorth", [-15.1, 1.5, 13.6], [0.2, 3, 22.8]),
    {"name": "BoathouseBar", "position": [-15.1, 1.5, 0], "components": [{"type": "BoxCollider", "size": [0.2, 3, 4.4]}]},
    {"name": "Lake", "position": [-45, -0.05, 0], "components": [
        {"type": "MeshView", "primitive": "Box", "size": [60, 0.1, 60], "material": "Materials/Water.json"}]},
    box("EastWall", [15.1, 1.5, 5], [0.2, 3, 40]),
    # The wall between the hall and the enemies' room, with doorways at x = -5 and x = 5.
    box("RoomWallWest", [-10.3, 1.5, 12], [9.4, 3, 0.2]),
    box("RoomWallMiddle", [0, 1.5, 12], [8.8, 3, 0.2]),
    box("RoomWallEast", [10.3, 1.5, 12], [9.4, 3, 0.2]),
    box("LintelWest", [-5, 2.6, 12], [1.2, 0.8, 0.2], nav=False),
    box("LintelEast", [5, 2.6, 12], [1.2, 0.8, 0.2], nav=False),
    box("Loft", [-12.5, 2.4, 8], [5, 0.2, 4], material="Materials/Boards.json", tag="Ground"),
]
objects.append({"name": "House", "children": walls})
objects.append({"name": "Doors", "children": [door("WestDoor", [-5, 0, 12], True), door("EastDoor", [5, 0, 12], False)]})

# ---- the player ----
hands = [hand(n) for n in ["BoatSteeringWheel", "BoatKey", "Wrench", "Fuse", "SparkPlug", "DuctTape"]] + \
        [hand("Shotgun", True), hand("StunGun", True)]
objects.append({"name": "PlayerSpawn", "position": [2, 1.4, 0], "rotation": [0, 0, 0], "children": [
    {"name": "Player", "layer": 3, "components": [
        {"type": "CharacterMover", "speed": 3, "radius": 0.4, "height": 1.5, "center": [0, -0.65, 0]},
        {"type": "Player", "RayLength": 2, "CamPos": {"ref": "PlayerSpawn/Player/CameraControl/CamPos"},
         "layerMask": 768, "InteractBtn": {"ref": "Canvas/TouchControls/InteractBtn"},
         "JoystickBtn": {"ref": "Canvas/TouchControls/JoystickBtn"},
         "Handitem": {"ref": "PlayerSpawn/Player/CameraControl/CamPos/Hand"},
         "StandingSprite": "UI/Standing.png", "CrouchingSprite": "UI/Crouching.png",
         "AttackedCamera": {"ref": "AttackCamera"}}],
     "children": [{"name": "CameraControl", "components": [{"type": "CameraController"}], "children": [
         {"name": "CamPos", "components": [{"type": "Camera", "fieldOfView": 60, "nearPlane": 0.05}],
          "children": [{"name": "Hand", "position": [0.3, -0.3, 0.6], "children": hands}]}]}]}]})
objects.append({"name": "AttackCamera", "active": False, "components": [{"type": "Camera", "fieldOfView": 50}]})

# ---- enemies ----
objects.append({"name": "Enemies", "children": [
    enemy("Zorva", [-7, 0, 19], ([0, 1.5, 1.25], [-22, 180, 0])),
    enemy("Kettor", [6, 0, 16], ([0, 1.45, 1.75], [12, 180, 0])),
    waypoints("Zorva", [[-10, 0, 16], [-3, 0, 22], [-11, 0, 22], [2, 0, 18]]),
    waypoints("Kettor", [[10, 0, 22], [3, 0, 21], [11, 0, 15], [-2, 0, 16]])]})

# ---- items (every layout) ----
stations = []
stations.append(box("WheelTable", [0, 0.45, -1.3], [0.8, 0.9, 0.8], material="Materials/Wood.json"))
stations.append(box("AmmoShelf", [4.6, 0.3, -5], [1.6, 0.6, 0.6], material="Materials/Wood.json"))
stations.append(box("KeyTable", [-6, 0.45, -1.3], [0.8, 0.9, 0.8], material="Materials/Wood.json"))
items = []
items += [{"name": "Wheel", "children": all_layouts("BoatSteeringWheel", "BoatSteeringWheel", [0, 1.0, -1.3])}]
items += [{"name": "Key", "children": all_layouts("BoatKey", "BoatKey", [-6, 1.0, -1.3], fields={"UnlockOnlyOnce": False})}]
items += [{"name": "Wrench", "children": all_layouts("Wrench", "Wrench", [2, 0.1, 1.2])}]
items += [{"name": "Fuse", "children": all_layouts("Fuse", "Fuse", [6, 0.1, 3])}]
items += [{"name": "SparkPlug", "children": all_layouts("SparkPlug", "SparkPlug", [7, 0.1, 3])}]
items += [{"name": "DuctTape", "children": all_layouts("DuctTape", "DuctTape", [8, 0.1, 3])}]
items += [{"name": "Shotgun", "children": all_layouts("Shotgun", "Shotgun", [4, 0.1, -4], fields={"IsWeapon": True, "MaxAmo": 2})}]
items += [{"name": "StunGun", "children": all_layouts("StunGun", "StunGun", [5, 0.1, -4], fields={"IsWeapon": True, "MaxAmo": 2})}]
ammo = []
for c in range(3):
    ammo.append({"name": "Layout%d" % c, "children": [
        bullet("Shell1", "Shotgun", [4, 0.7, -5], c), bullet("Shell2", "Shotgun", [4.3, 0.7, -5], c),
        bullet("Dart1", "StunGun", [5, 0.7, -5], c), bullet("Dart2", "StunGun", [5.3, 0.7, -5], c)]})
items.append({"name": "Ammo", "children": ammo})
objects.append({"name": "Stations", "children": stations})
objects.append({"name": "Items", "children": items})

# ---- locks ----
objects.append(box("Lever", [-3, 1.2, 11.6], [0.2, 0.4, 0.2], material="Materials/Iron.json", nav=False, layer=8,
                   extra=[{"type": "Lock", "IsLever": True,
                           "OnUnlock": [{"target": "Doors/WestDoor/Leaf", "component": "Door", "method": "UnlockDoor"}]}]))
slots = [{"name": "Slot%d" % i, "active": False, "position": [-0.2 + 0.2 * i, 0, -0.15],
          "components": [{"type": "MeshView", "primitive": "Cylinder", "size": [0.1, 0.15, 0.1],
                          "material": {"color": [0.9, 0.8, 0.2]}}]} for i in range(3)]
objects.append(box("FuseBox", [10, 1.3, 11.7], [0.8, 0.6, 0.3], material="Materials/Iron.json", nav=False, layer=8,
                   extra=[{"type": "MultiLock", "itemTypes": ["Fuse", "SparkPlug", "DuctTape"],
                           "ObjectToActivate": [{"ref": "FuseBox/Slot0"}, {"ref": "FuseBox/Slot1"}, {"ref": "FuseBox/Slot2"}],
                           "OnAllUnlocked": [{"target": "Doors/EastDoor/Leaf", "component": "Door", "method": "OpenDoor"}]}],
                   children=slots))

# ---- the boat: its route, lock, get-in volume and engine ----
objects.append({"name": "BoatRoute", "components": [
    {"type": "ExitManager", "OnAllLocksUnlocked": [
        {"target": "Boat/Engine", "component": "EngineTrigger", "method": "ExitClear"}]}],
    "children": [box("SteeringColumn", [-3, 1.2, -1.3], [0.3, 0.4, 0.3], material="Materials/Brass.json", nav=False, layer=8,
                     extra=[{"type": "Lock", "UnlockerItem": "BoatSteeringWheel"}])]})
# The boat rig faces west (its local +z, along which "Leave" drives its Body): the engine's start
# triggers "Leave" and shows the boathouse camera, and 2.5 s into the drive the animation event
# calls the win. The player's view in the boat is the seat's camera, which rides with the hull.
boat = instance(RIGS["Boat"], "Boat", position=[-12, 0, 0], rotation=[0, -90, 0])
leaving = next(st for st in component(boat, "Animator")["controller"]["states"] if st["name"] == "Leaving")
leaving["events"] = [{"time": 2.5, "method": "InvokeEvent", "arg": 0}]
boat["components"].append({"type": "AnimatorEventCaller", "AnimationEvents": [
    [{"target": "UIManager", "component": "UIManager", "method": "OnGameWin"}]]})
seat = next(c for c in boat["children"][0]["children"] if c["name"] == "Seat")
seat["children"] = [{"name": "BoatCam", "active": False, "position": [0, 0.9, -0.2], "rotation": [8, 0, 0],
                     "components": [{"type": "Camera", "fieldOfView": 60}]}]
boat["children"] += [
    # Beside the stern, in the hall (local -z is east).
    {"name": "GetInVolume", "layer": 2, "position": [0, 1, -3], "components": [
        volume([3, 2, 2]),
        {"type": "InOutManager", "CameraControl": {"ref": "Boat/Body/Seat/BoatCam"}, "SpriteIn": "UI/Standing.png",
         "SpriteOut": "UI/Crouching.png",
         "OnGettingIn": [{"target": "Boat/Engine", "component": "EngineTrigger", "method": "SimulateEnterTrigger"}],
         "OnGettingOut": [{"target": "Boat/Engine", "component": "EngineTrigger", "method": "SimulateExitTrigger"}]}]},
    {"name": "Engine", "layer": 2, "position": [0, 1, -1.5], "components": [
        volume([1, 1, 1]),
        {"type": "EngineTrigger", "Message": "The engine will not start", "Key": "BoatKey",
         "OnCanEscape": [{"target": "Boat", "component": "Animator", "method": "SetTrigger", "arg": "Leave"},
                         {"target": "BoathouseCam", "method": "SetActivated", "arg": True}]}]}]
objects.append(boat)
# The escape's last shot: from the hall, the boat (the player seated in it) leaving through the
# boathouse opening.
objects.append({"name": "BoathouseCam", "active": False, "position": [-8, 2.5, 5], "rotation": [13.7, -125.5, 0],
                "components": [{"type": "Camera", "fieldOfView": 60}]})

# ---- frame, ladder, teleport, pond ----
# The frame rig on the east wall (turned so its picture tips out into the hall): the player's
# touch drops the whole frame (its rigid body) while "Fall" tips the picture off its hook; "Hang"
# rights it when the frame is back.
frame = instance(RIGS["PictureFrame"], "PictureFrame", layer=9, position=[14.92, 1.9, 4], rotation=[0, 90, 0])
frame["components"] += [
    {"type": "PhysicsBody", "mass": 2},
    {"type": "BoxCollider", "size": [0.5, 0.6, 0.06], "center": [0, -0.3, 0]},
    {"type": "BoxCollider", "isVolume": True, "size": [0.54, 0.64, 1.2], "center": [0, -0.3, 0]},
    {"type": "AudioSource", "clip": "Audio/GroundHit.wav", "playOnActivate": False, "spatial": True},
    {"type": "PictureFrame", "WaitTime": 10}]
objects.append(frame)
objects.append({"name": "Ladder", "layer": 2, "position": [-14, 1, 10.5], "components": [
    volume([1.6, 2, 1.6]),
    {"type": "MeshView", "primitive": "Box", "size": [0.6, 2.4, 0.1], "center": [-0.6, 0.2, 0], "material": "Materials/Wood.json"},
    {"type": "Ladder", "Target": {"ref": "LadderTop"}, "Xrotation": 10, "Yrotation": 90}]})
objects.append({"name": "LadderTop", "position": [-12.5, 3.4, 8]})
objects.append({"name": "TeleportPad", "layer": 2, "position": [10, 0.5, -8], "components": [
    volume([1.2, 1, 1.2]),
    {"type": "MeshView", "primitive": "Cylinder", "size": [1.2, 0.05, 1.2], "center": [0, -0.45, 0], "material": {"color": [0.3, 0.2, 0.6]}},
    {"type": "Teleport", "Target": {"ref": "TeleportExit"}, "Xrotation": 0, "Yrotation": 180},
    {"type": "VellTrigger", "OnEnter": [{"target": "TeleportPad", "component": "Teleport", "method": "DoTeleportation"}]}]})
objects.append({"name": "TeleportExit", "position": [0, 1.4, 8]})
objects.append({"name": "Pond", "layer": 2, "position": [-9, 0.25, -10], "components": [
    volume([4, 0.5, 4]),
    {"type": "MeshView", "primitive": "Box", "size": [4, 0.5, 4], "material": "Materials/Water.json"},
    {"type": "ItemRespawnInWater", "RespawnTarget": {"ref": "PondDrySpot"}},
    {"type": "VellTrigger", "OnEnter": [
        {"target": "Octopus", "component": "OctopusDeath", "method": "PlayerGot"},
        {"target": "PlayerSpawn/Player", "method": "SetActivated", "arg": False},
        {"target": "Octopus/OctopusCam", "method": "SetActivated", "arg": True}]}]})
objects.append({"name": "PondDrySpot", "position": [-9, 1, -7]})
objects.append({"name": "Octopus", "position": [-9, 0, -11], "components": [
    {"type": "MeshView", "primitive": "Sphere", "size": [1.2, 0.8, 1.2], "material": {"color": [0.5, 0.1, 0.4]}},
    {"type": "OctopusDeath"}],
    "children": [{"name": "OctopusCam", "active": False, "position": [0, 2, 4], "rotation": [20, 180, 0],
                  "components": [{"type": "Camera", "fieldOfView": 60}]}]})

# ---- hiding places: a wardrobe against the room wall, a bed in the hall's south-east ----
# The wardrobe's door leaf carries the HidingPlace and an animator with the door template's leaf
# controller (its clips swing the leaf out); the bed's frame (mattress and skirts down to the
# floor) carries the other; python3 scripts/make_hiding_places.py writes their meshes. Both HidingSpots face the way out; the OutSpots stand in front.
def panel(name, pos, size):
    # A collider of the carcass; the wardrobe's mesh draws it.
    return {"name": name, "position": pos, "components": [{"type": "BoxCollider", "size": size, "navigationStatic": True}]}


leaf_animator = copy.deepcopy(component(DOORS["Door"]["children"][0], "Animator"))
wardrobe = {"name": "Wardrobe", "position": [-9.5, 0, 11.4], "rotation": [0, 180, 0], "components": [
    {"type": "MeshView", "mesh": "Meshes/HidingWardrobe.obj", "material": "Materials/Wood.json"}], "children": [
    panel("Back", [0, 1.1, -0.475], [1.2, 2.2, 0.05]),
    panel("SideLeft", [-0.575, 1.1, 0], [0.05, 2.2, 1.0]),
    panel("SideRight", [0.575, 1.1, 0], [0.05, 2.2, 1.0]),
    panel("Top", [0, 2.2, 0], [1.3, 0.1, 1.08]),
    panel("Bottom", [0, 0.05, 0], [1.2, 0.1, 1.0]),
    # Hinged at the front's left edge (seen from outside); the clip turns it out into the hall.
    {"name": "Door", "layer": 8, "position": [-0.6, 0.1, 0.52], "components": [
        leaf_animator,
        {"type": "BoxCollider", "size": [1.18, 2.0, 0.04], "center": [0.59, 1.0, 0], "navigationStatic": True},
        {"type": "MeshView", "primitive": "Box", "size": [1.18, 2.0, 0.04], "center": [0.59, 1.0, 0],
         "material": "Materials/Wood.json"},
        {"type": "HidingPlace", "HidingSpot": {"ref": "HidingPlaces/Wardrobe/HidingSpot"},
         "OutSpot": {"ref": "HidingPlaces/Wardrobe/OutSpot"}, "DoorAnimator": {"ref": "HidingPlaces/Wardrobe/Door"}}],
     "children": [{"name": "Knob", "position": [0.1, 1.0, 0.04], "components": [
         {"type": "MeshView", "primitive": "Sphere", "size": [0.05, 0.05, 0.05], "material": "Materials/Brass.json"}]}]},
    {"name": "HidingSpot", "position": [0, 1.55, 0]},
    {"name": "OutSpot", "position": [0, 1.4, 1.3]}]}


def solid(center, size):
    return {"type": "BoxCollider", "size": size, "center": center, "navigationStatic": True}


# The frame's colliders: the mattress, head- and footboard, and four sides closed to the floor
# (the mesh is open between its legs, so the view from under it reaches the room, while a gaze or
# a ray from outside stops at the frame). HidingSpot lies near the +z side, an eye on the floor
# looking out past the rail.
bed = {"name": "Bed", "position": [11, 0, -2], "children": [
    {"name": "Frame", "layer": 8, "components": [
        solid([0, 0.55, 0], [2.0, 0.2, 1.0]),
        solid([0, 0.225, 0.48], [2.0, 0.45, 0.04]), solid([0, 0.225, -0.48], [2.0, 0.45, 0.04]),
        solid([0.98, 0.225, 0], [0.04, 0.45, 1.0]), solid([-0.98, 0.225, 0], [0.04, 0.45, 1.0]),
        solid([-1.05, 0.55, 0], [0.1, 1.1, 1.04]), solid([1.03, 0.35, 0], [0.06, 0.7, 1.04]),
        {"type": "MeshView", "mesh": "Meshes/BedFrame.obj", "material": "Materials/Wood.json"},
        {"type": "HidingPlace", "HidingSpot": {"ref": "HidingPlaces/Bed/HidingSpot"},
         "OutSpot": {"ref": "HidingPlaces/Bed/OutSpot"}}]},
    {"name": "Cover", "components": [{"type": "MeshView", "mesh": "Meshes/BedCover.obj", "material": "Materials/Quilt.json"}]},
    {"name": "HidingSpot", "position": [0, 0.14, 0.02]},
    {"name": "OutSpot", "position": [0, 1.4, 1.2]}]}
objects.append({"name": "HidingPlaces", "children": [wardrobe, bed]})

# ---- sound, light, the hub ----
objects.append({"name": "AmbientMusic", "components": [
    {"type": "AudioSource", "clip": "Audio/AmbientMusic.wav", "loop": True, "playOnActivate": False, "volume": 0.6}]})
objects.append({"name": "Lights", "children": [
    {"name": "HallLight", "position": [0, 2.8, 0], "components": [{"type": "Light", "lightType": "Point", "range": 25, "intensity": 1.2}]},
    {"name": "RoomLight", "position": [0, 2.8, 18], "components": [{"type": "Light", "lightType": "Point", "range": 20, "intensity": 0.8}]}]})
objects.append({"name": "GameManager", "components": [
    {"type": "AudioSource", "playOnActivate": False},
    {"type": "GameManager", "InteractionImage": {"ref": "Canvas/HUD/InteractionImage"},
     "DescriptionText": {"ref": "Canvas/HUD/DescriptionText"}, "player": {"ref": "PlayerSpawn/Player"},
     "CrouchBtn": {"ref": "Canvas/TouchControls/CrouchBtn"}, "DropBtn": {"ref": "Canvas/TouchControls/DropBtn"},
     "ShootBtn": {"ref": "Canvas/TouchControls/ShootBtn"},
     "StartEngineBtn": {"ref": "Canvas/TouchControls/StartEngineBtn"},
     "GetInBtn": {"ref": "Canvas/TouchControls/GetInBtn"}, "GetOutBtn": {"ref": "Canvas/TouchControls/GetOutBtn"},
     "LadderBtn": {"ref": "Canvas/TouchControls/LadderBtn"}, "HelicopterIcon": {"ref": "Canvas/HUD/HelicopterIcon"},
     "TouchControlsPanel": {"ref": "Canvas/TouchControls"}, "AmbientMusicAS": {"ref": "AmbientMusic"},
     "ItemPickup": "Audio/ItemPickup.wav", "ShotgunSFX": "Audio/ShotgunShot.wav", "StunGunSFX": "Audio/StunGunShot.wav",
     "enemies": [{"ref": "Enemies/ZorvaSpawn/Zorva"}, {"ref": "Enemies/KettorSpawn/Kettor"}]}]})

scene = {"settings": {"description": "Enemies, doors, locks, weapons, a frame, a ladder, a teleport, a boat and the octopus.",
                      "ambientLight": [0.3, 0.3, 0.34], "fog": False},
         "include": ["parts/CoreUI.json"], "objects": objects}
os.makedirs(os.path.join(ROOT, "scenes"), exist_ok=True)
with open(os.path.join(ROOT, "scenes", "WorldTest.json"), "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
