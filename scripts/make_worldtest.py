#!/usr/bin/env python3
"""Writes scenes/WorldTest.json: a hall and the enemies' room behind a wall with two doors.

The hall (south of z = 12) holds the escape route along z = 0 (steering wheel, boat lock, boat
key, the boat with its get-in volume and engine), the weapons and ammunition, a lever, the
three-part fuse box, a picture frame on the east wall, a ladder to a loft, a teleport pad and
the octopus pond. The enemies' room (north) holds Zorva and Kettor with their waypoints; the
west door is locked (the lever unlocks it), the east door is not.
Every item lies in all three layouts (one copy per layout at the same spot), so scripted runs
play the same whatever layout the game draws.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def box(name, pos, size, material="Materials/Wall.json", nav=True, tag=None, layer=None, extra=None, children=None):
    o = {"name": name, "position": pos,
         "components": [{"type": "BoxCollider", "size": size, **({"navigationStatic": True} if nav else {})},
                        {"type": "MeshRenderer", "primitive": "Box", "size": size, "material": material}] + (extra or [])}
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
        {"type": "RigidBody", "mass": 0.5},
        {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]},
        {"type": "BoxCollider", "isVolume": True, "size": [0.3, 0.3, 0.3]},
        {"type": "AudioSource", "playOnActivate": False},
        {"type": "MeshRenderer", "primitive": "Box", "size": [0.2, 0.2, 0.2], "material": {"color": list(color)}},
        {"type": "Item", "itemtype": itemtype, "combination": combination, "GroundHitClip": "Audio/GroundHit.wav",
         **(fields or {})}]}
    if children: o["children"] = children
    return o


def all_layouts(name, itemtype, pos, **kw):
    return [{"name": "Layout%d" % c, "children": [item(name, itemtype, pos, c, **kw)]} for c in range(3)]


def bullet(name, weapon, pos, combination):
    return {"name": name, "layer": 8, "position": pos, "components": [
        {"type": "RigidBody", "mass": 0.05},
        {"type": "SphereCollider", "radius": 0.06},
        {"type": "MeshRenderer", "primitive": "Sphere", "size": [0.12, 0.12, 0.12],
         "material": {"color": [0.9, 0.1, 0.1] if weapon == "Shotgun" else [0.1, 0.6, 0.9]}},
        {"type": "Bullet", "WeaponType": weapon, "combination": combination, "BulletForce": 20}]}


def hand(name, muzzle=False):
    o = {"name": name, "active": False, "components": [
        {"type": "MeshRenderer", "primitive": "Box", "size": [0.08, 0.08, 0.25], "material": {"color": [0.5, 0.5, 0.55]}}]}
    if muzzle:
        o["children"] = [{"name": "Muzzle", "active": False, "position": [0, 0.06, 0.3],
                          "components": [{"type": "MeshRenderer", "primitive": "Sphere", "size": [0.05, 0.05, 0.05],
                                          "material": {"color": [0.9, 0.2, 0.1]}}]}]
    return o


ENEMY_GRAPH = {
    "parameters": [{"name": "Speed", "type": "float"}, {"name": "IsWandering", "type": "bool"},
                   {"name": "Start", "type": "trigger"}, {"name": "Attack", "type": "trigger"},
                   {"name": "Chock", "type": "trigger"}],
    "states": [{"name": "Idle", "length": 2.0, "loop": True},
               {"name": "Walk", "length": 1.0, "loop": True},
               {"name": "Search", "length": 2.0, "loop": True},
               {"name": "Attack", "length": 1.2, "events": [{"time": 0.6, "method": "OnPlayerHit"}]},
               {"name": "Stunned", "length": 1.0}],
    "defaultState": "Idle",
    "transitions": [
        {"from": "any", "to": "Attack", "conditions": [{"param": "Attack"}]},
        {"from": "any", "to": "Stunned", "conditions": [{"param": "Chock"}]},
        {"from": "any", "to": "Idle", "conditions": [{"param": "Start"}]},
        {"from": "Idle", "to": "Search", "conditions": [{"param": "IsWandering", "equals": True}]},
        {"from": "Search", "to": "Idle", "conditions": [{"param": "IsWandering", "equals": False}]},
        {"from": "Idle", "to": "Walk", "conditions": [{"param": "Speed", "greater": 0.02}]},
        {"from": "Walk", "to": "Idle", "conditions": [{"param": "Speed", "less": 0.02}]},
        {"from": "Attack", "to": "Idle", "exitTime": 1.0}]}

CAM_GRAPH = {"parameters": [{"name": "DeathFall", "type": "trigger"}],
             "states": [{"name": "Still", "length": 1.0, "loop": True}, {"name": "DeathFall", "length": 1.0}],
             "transitions": [{"from": "any", "to": "DeathFall", "conditions": [{"param": "DeathFall"}]}]}

DOOR_GRAPH = {"parameters": [{"name": "IsOpen", "type": "bool"}, {"name": "Activate", "type": "bool"}],
              "states": [{"name": "Closed", "length": 1.0}, {"name": "Open", "length": 1.0}],
              "transitions": [
                  {"from": "Closed", "to": "Open", "conditions": [{"param": "IsOpen", "equals": True}]},
                  {"from": "Open", "to": "Closed", "conditions": [{"param": "IsOpen", "equals": False}]}]}


def door(name, pos, locked):
    # The door's object is the leaf (collider and picture); the nav obstacle spans the doorway.
    return {"name": name, "layer": 8, "position": pos, "components": [
        {"type": "BoxCollider", "size": [1.2, 2.2, 0.1]},
        {"type": "MeshRenderer", "primitive": "Box", "size": [1.2, 2.2, 0.1], "material": "Materials/Wood.json"},
        {"type": "Animator", "controller": DOOR_GRAPH},
        {"type": "NavObstacle", "size": [1.4, 2.2, 0.6]},
        {"type": "Door", "isLocked": locked}]}


def enemy(name, spawn, waypoints, color):
    return {"name": name + "Spawn", "position": spawn, "children": [
        {"name": name, "components": [
            {"type": "NavAgent", "speed": 2, "radius": 0.4, "height": 2, "acceleration": 8, "turnSpeed": 360},
            {"type": "CapsuleCollider", "radius": 0.4, "height": 2, "center": [0, 1, 0]},
            {"type": "MeshRenderer", "primitive": "Capsule", "size": [0.8, 2, 0.8], "center": [0, 1, 0],
             "material": {"color": color}},
            {"type": "AudioSource", "playOnActivate": False},
            {"type": "Animator", "controller": ENEMY_GRAPH},
            {"type": "EnemyAI", "WalkSpeed": 2, "RunSpeed": 4, "WaypointPauseDuration": 2, "FieldOfView": 110,
             "MaxSightDistance": 20, "WithinDistance": 2.5, "StoppingDistance": 0.5, "AttackDistance": 1.5,
             "ZorvasHead": {"ref": "Enemies/%sSpawn/%s/Head" % (name, name)},
             "AtackCamTarget": {"ref": "Enemies/%sSpawn/%s/AtackCamTarget" % (name, name)},
             "WayPointParent": {"ref": "Enemies/%sWaypoints" % name}}],
         "children": [
             {"name": "Head", "position": [0, 1.7, 0.1],
              "components": [{"type": "MeshRenderer", "primitive": "Sphere", "size": [0.35, 0.35, 0.35],
                              "material": {"color": [0.8, 0.75, 0.7]}}]},
             {"name": "AtackCamTarget", "position": [0, 1.6, 0.9], "rotation": [10, 180, 0],
              "components": [{"type": "Animator", "controller": CAM_GRAPH}]}]}]}


def waypoints(name, points):
    return {"name": name + "Waypoints", "children": [{"name": "WP%d" % i, "position": p} for i, p in enumerate(points)]}


objects = []
# ---- the house ----
walls = [
    box("Floor", [0, -0.5, 5], [30, 1, 40], material="Materials/Floor.json", tag="Ground", layer=9),
    box("NorthWall", [0, 1.5, 25.1], [30.4, 3, 0.2]),
    box("SouthWall", [0, 1.5, -15.1], [30.4, 3, 0.2]),
    box("WestWall", [-15.1, 1.5, 5], [0.2, 3, 40]),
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
objects.append({"name": "Doors", "children": [door("WestDoor", [-5, 1.1, 12], True), door("EastDoor", [5, 1.1, 12], False)]})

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
    enemy("Zorva", [-7, 0, 19], None, [0.45, 0.1, 0.1]),
    enemy("Kettor", [6, 0, 16], None, [0.1, 0.2, 0.45]),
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
                           "OnUnlock": [{"target": "Doors/WestDoor", "component": "Door", "method": "UnlockDoor"}]}]))
slots = [{"name": "Slot%d" % i, "active": False, "position": [-0.2 + 0.2 * i, 0, -0.15],
          "components": [{"type": "MeshRenderer", "primitive": "Cylinder", "size": [0.1, 0.15, 0.1],
                          "material": {"color": [0.9, 0.8, 0.2]}}]} for i in range(3)]
objects.append(box("FuseBox", [10, 1.3, 11.7], [0.8, 0.6, 0.3], material="Materials/Iron.json", nav=False, layer=8,
                   extra=[{"type": "MultiLock", "itemTypes": ["Fuse", "SparkPlug", "DuctTape"],
                           "ObjectToActivate": [{"ref": "FuseBox/Slot0"}, {"ref": "FuseBox/Slot1"}, {"ref": "FuseBox/Slot2"}],
                           "OnAllUnlocked": [{"target": "Doors/EastDoor", "component": "Door", "method": "OpenDoor"}]}],
                   children=slots))

# ---- the boat: its route, lock, get-in volume and engine ----
objects.append({"name": "BoatRoute", "components": [
    {"type": "ExitManager", "OnAllLocksUnlocked": [
        {"target": "Boat/Engine", "component": "EngineTrigger", "method": "ExitClear"}]}],
    "children": [box("SteeringColumn", [-3, 1.2, -1.3], [0.3, 0.4, 0.3], material="Materials/Brass.json", nav=False, layer=8,
                     extra=[{"type": "Lock", "UnlockerItem": "BoatSteeringWheel"}])]})
objects.append({"name": "Boat", "position": [-12, 0, 0], "children": [
    box("Hull", [0, 0.4, 0], [2, 0.8, 4], material="Materials/Wood.json", nav=False),
    {"name": "BoatCam", "active": False, "position": [0, 2, -3], "rotation": [15, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "GetInVolume", "layer": 2, "position": [3, 1, 0], "components": [
        volume([2, 2, 3]),
        {"type": "InOutManager", "CameraControl": {"ref": "Boat/BoatCam"}, "SpriteIn": "UI/Standing.png",
         "SpriteOut": "UI/Crouching.png",
         "OnGettingIn": [{"target": "Boat/Engine", "component": "EngineTrigger", "method": "SimulateEnterTrigger"}],
         "OnGettingOut": [{"target": "Boat/Engine", "component": "EngineTrigger", "method": "SimulateExitTrigger"}]}]},
    {"name": "Engine", "layer": 2, "position": [0, 1, -1.5], "components": [
        volume([1, 1, 1]),
        {"type": "EngineTrigger", "Message": "The engine will not start", "Key": "BoatKey",
         "OnCanEscape": [{"target": "UIManager", "component": "UIManager", "method": "OnGameWin"},
                         {"target": "Boat/Hull", "method": "SetActivated", "arg": False}]}]}]})

# ---- frame, ladder, teleport, pond ----
objects.append({"name": "PictureFrame", "layer": 9, "position": [14.85, 1.6, 4], "components": [
    {"type": "RigidBody", "mass": 2},
    {"type": "BoxCollider", "size": [0.06, 0.6, 0.8]},
    {"type": "BoxCollider", "isVolume": True, "size": [1.2, 0.64, 0.84]},
    {"type": "MeshRenderer", "primitive": "Box", "size": [0.06, 0.6, 0.8], "material": {"color": [0.5, 0.35, 0.2]}},
    {"type": "AudioSource", "clip": "Audio/GroundHit.wav", "playOnActivate": False, "spatial": True},
    {"type": "PictureFrame", "WaitTime": 10}]})
objects.append({"name": "Ladder", "layer": 2, "position": [-14, 1, 10.5], "components": [
    volume([1.6, 2, 1.6]),
    {"type": "MeshRenderer", "primitive": "Box", "size": [0.6, 2.4, 0.1], "center": [-0.6, 0.2, 0], "material": "Materials/Wood.json"},
    {"type": "Ladder", "Target": {"ref": "LadderTop"}, "Xrotation": 10, "Yrotation": 90}]})
objects.append({"name": "LadderTop", "position": [-12.5, 3.4, 8]})
objects.append({"name": "TeleportPad", "layer": 2, "position": [10, 0.5, -8], "components": [
    volume([1.2, 1, 1.2]),
    {"type": "MeshRenderer", "primitive": "Cylinder", "size": [1.2, 0.05, 1.2], "center": [0, -0.45, 0], "material": {"color": [0.3, 0.2, 0.6]}},
    {"type": "Teleport", "Target": {"ref": "TeleportExit"}, "Xrotation": 0, "Yrotation": 180},
    {"type": "VellTrigger", "OnEnter": [{"target": "TeleportPad", "component": "Teleport", "method": "DoTeleportation"}]}]})
objects.append({"name": "TeleportExit", "position": [0, 1.4, 8]})
objects.append({"name": "Pond", "layer": 2, "position": [-9, 0.25, -10], "components": [
    volume([4, 0.5, 4]),
    {"type": "MeshRenderer", "primitive": "Box", "size": [4, 0.5, 4], "material": "Materials/Water.json"},
    {"type": "ItemRespawnInWater", "RespawnTarget": {"ref": "PondDrySpot"}},
    {"type": "VellTrigger", "OnEnter": [
        {"target": "Octopus", "component": "OctopusDeath", "method": "PlayerGot"},
        {"target": "PlayerSpawn/Player", "method": "SetActivated", "arg": False},
        {"target": "Octopus/OctopusCam", "method": "SetActivated", "arg": True}]}]})
objects.append({"name": "PondDrySpot", "position": [-9, 1, -7]})
objects.append({"name": "Octopus", "position": [-9, 0, -11], "components": [
    {"type": "MeshRenderer", "primitive": "Sphere", "size": [1.2, 0.8, 1.2], "material": {"color": [0.5, 0.1, 0.4]}},
    {"type": "OctopusDeath"}],
    "children": [{"name": "OctopusCam", "active": False, "position": [0, 2, 4], "rotation": [20, 180, 0],
                  "components": [{"type": "Camera", "fieldOfView": 60}]}]})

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
with open(os.path.join(ROOT, "scenes", "WorldTest.json"), "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
