#!/usr/bin/env python3
"""Writes the game scene's house: scenes/GameScene.json and one part per floor or wing under
scenes/parts/house/ (Templates, Ground, Upper, Basement, Attic, Garage, Yard, Lake, Items).

Each room is one function below; change a room there and run  python3 scripts/make_house.py
(standard library only; the output is the same on every run; --out DIR writes DIR/scenes/
instead, reading the figures' parts from DIR when make_figures.py --out DIR wrote them).
Furniture, frames, windows, lamps and stair flights are templates in parts/house/Templates.json,
placed with "instanceOf". The item layouts are data: LAYOUTS maps every item kind to a named spot, SPOTS holds the spots.

Axes: metres, y up, +z north (the lake), +x east; the ground floor's floor at y = 0.
  house   x -10..10, z -7..7     ground floor y 0..3, upper floor 3..6, attic 6..8
  basement x -8..5, z -1.5..5 (y -3..0) and the cellar stairs' well
  garage  x -18..-10, z -6.5..1.5, its roof terrace at y 3
  yard    x -30..30, z -14..18 (fenced), lake x -15..15, z 18..38, boathouse x -4..4, z 16..22

[SECTION] index (the "# ---- " lines below): helpers, templates, ground floor, upper floor,
basement, attic, garage and its roof terrace, yard and lake, items and their layouts, the scene.
"""
import copy
import math
import json
import os

from outroot import generated_input, output_root

OUT = output_root(__doc__)
ROOT = os.path.join(OUT, "scenes")
T = 0.2        # wall thickness
CHUNK = 5.0    # m: long walls and wide floors are cut into pieces this long at most, so each piece
               # is lit only by the lamps that reach it (the renderer picks the lamps per piece)
DOOR_W, DOOR_H = 1.2, 2.2   # openings: the door template's 1 m leaf is widened to fit
STATIC = 9     # layer of walls and floors (the interaction ray's mask sees 8 and 9)
INTERACT = 8
# Where the enemies stand when a day begins (and the way they first face while they idle there):
# in corners of shut rooms from which, whichever way they face (a day after a capture begins with
# them turned as they were), no line runs through a doorway to the start room, the upper corridor
# or the stairs, and whose door opens off the way down: Zorva's bathroom opens on the living room,
# not the hall, so her first walk of a day does not cross the hall the player comes down into.
# Kettor sleeps in the attic: shut in there behind the padlocked hatch until a player opens it
# (every layout keeps an item of some route up there), and back up there every day after; from
# the hatch, once open, the ladder brings him down into the upper corridor's east end.
ZORVA_SPAWN, ZORVA_FACING = (7.5, 0, -5.0), 180    # the downstairs bathroom's south end, facing the wall
KETTOR_SPAWN, KETTOR_FACING = (-8.0, 6.0, -3.0), 270    # the attic's west end, shut in until the hatch opens


def rig_animator(name):
    """The animator of a rig of parts/Rigs.json (its states, clips and parameters), so the house's
    vehicles move as the rigs do: the clips drive a child named Body."""
    with open(generated_input(OUT, "scenes/parts/Rigs.json")) as f:
        rigs = json.load(f)["templates"]
    rig = next(t for t in rigs if t["name"] == name)
    return next(c for c in rig["components"] if c["type"] == "Animator")


def r(v):
    return [round(float(x), 4) for x in v]


def mat(name, length=None, height=None, tile=2.0):
    """A material: the shared file, or (with a size) an inline copy whose texture tiles every
    `tile` metres so long walls do not stretch it."""
    base = MATERIALS[name]
    if length is None:
        return "Materials/%s.json" % name
    m = dict(base)
    m["mainTextureScale"] = r([max(1, length / tile), max(1, height / tile)])
    return m


MATERIALS = {
    "Plaster": {"color": [0.82, 0.8, 0.76, 1], "mainTexture": "Textures/Plaster.png"},
    "Wallpaper": {"color": [0.9, 0.88, 0.85, 1], "mainTexture": "Textures/Wallpaper.png"},
    "Brick": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Brick.png"},
    "Boards": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Boards.png"},
    "Tiles": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Tiles.png"},
    "Concrete": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Concrete.png"},
    "Grass": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Grass.png"},
    "Roof": {"color": [1, 1, 1, 1], "mainTexture": "Textures/RoofTiles.png"},
    "Stone": {"color": [1, 1, 1, 1], "mainTexture": "Textures/Stone.png"},
    # Pale painted wood over every doorway, faintly aglow, so a way through reads from across a
    # dark room.
    "Trim": {"color": [0.95, 0.92, 0.84, 1], "mainTexture": "Textures/Plaster.png", "emission": [0.07, 0.065, 0.055]},
}
# The doors' leaves: a lighter wood than the furniture, a little aglow, so a shut door stands out
# from its wall.
DOOR_LEAF = {"color": [0.92, 0.74, 0.52, 1], "mainTexture": "Textures/Boards.png", "emission": [0.05, 0.035, 0.02]}
# The stair treads: pale, with a glow on their edges' worth, so a flight reads as steps.
STAIR_TREADS = {"color": [0.95, 0.82, 0.62, 1], "mainTexture": "Textures/Boards.png", "emission": [0.06, 0.045, 0.03]}


def fill_light(pieces, name, color, intensity, rng):
    """A light on the wall piece `name` of `pieces` (a lintel: a lamp over a doorway): it lights the
    rooms on both sides, and the piece's own faces are left to its material's glow."""
    piece = next(o for o in pieces if o["name"] == name)
    piece["components"].append({"type": "Light", "lightType": "Point", "color": list(color), "intensity": intensity, "range": rng})


def box(name, center, size, material, collide=True, nav=True, layer=STATIC, extra=None, **kw):
    comps = []
    if collide:
        c = {"type": "BoxCollider", "size": r(size)}
        if nav:
            c["navigationStatic"] = True
        comps.append(c)
    if material is not None:
        comps.append({"type": "MeshView", "primitive": "Box", "size": r(size), "material": material})
    o = {"name": name, "layer": layer, "position": r(center), "components": comps + (extra or [])}
    if collide and nav and layer == STATIC and not extra:
        o["static"] = True  # built into the navigation mesh: it never moves
    o.update(kw)
    return o


def empty(name, pos, **kw):
    o = {"name": name, "position": r(pos)}
    o.update(kw)
    return o


def inst(name, template, pos, rot=None, **kw):
    o = {"name": name, "instanceOf": template, "position": r(pos)}
    if rot is not None:
        o["rotation"] = r(rot)
    o.update(kw)
    return o


def wall(name, a, b, y0, h, material, openings=(), tile=2.0):
    """An axis-aligned wall from point a to b (x, z) with openings [(offset along the wall from a,
    width, top[, sill])]: the pieces between openings, a lintel over each and a sill under a
    window. Returns a list of boxes."""
    (x0, z0), (x1, z1) = a, b
    along_x = abs(z1 - z0) < 1e-6
    length = abs(x1 - x0) if along_x else abs(z1 - z0)
    sign = 1 if (x1 - x0 if along_x else z1 - z0) >= 0 else -1
    cuts = sorted(openings)
    pieces, start = [], 0.0
    for cut in cuts:
        off, w, oh = cut[:3]
        sill = cut[3] if len(cut) > 3 else 0.0
        pieces.append((start, off - w / 2, 0, h))
        if oh < h:
            pieces.append((off - w / 2, off + w / 2, oh, h, "Trim" if sill == 0 else None))
        if sill > 0:
            pieces.append((off - w / 2, off + w / 2, 0, sill))
        start = off + w / 2
    pieces.append((start, length, 0, h))
    pieces = [p if len(p) == 5 else p + (None,) for p in pieces]
    def place(s, e, lo, hi):
        mid = (s + e) / 2 * sign
        cy = y0 + (lo + hi) / 2
        if along_x:
            return (x0 + mid, cy, z0), (e - s, hi - lo, T)
        return (x0, cy, z0 + mid), (T, hi - lo, e - s)
    out = []
    for i, (s, e, lo, hi, look) in enumerate(pieces):
        if e - s < 0.01 or hi - lo < 0.01:
            continue
        center, size = place(s, e, lo, hi)
        n = max(1, int((e - s) / CHUNK + 0.999))
        if n == 1:
            out.append(box("%s%d" % (name, i), center, size, mat(look or material, e - s, hi - lo, tile)))
            continue
        # One collider for the piece, its look in shorter lengths.
        piece = box("%s%d" % (name, i), center, size, None)
        piece["children"] = []
        for k in range(n):
            a, b = s + (e - s) * k / n, s + (e - s) * (k + 1) / n
            c, sz = place(a, b, lo, hi)
            piece["children"].append({"name": "Look%d" % k, "position": r([c[j] - center[j] for j in range(3)]), "components": [
                {"type": "MeshView", "primitive": "Box", "size": r(sz), "material": mat(look or material, b - a, hi - lo, tile)}]})
        out.append(piece)
    return out


def slab(name, x0, x1, z0, z1, top, thick, material, holes=(), tile=2.0, nav=True, floor=True):
    """A floor slab over [x0,x1]x[z0,z1] with rectangular holes (x0, x1, z0, z1), cut on the grid
    the holes' edges make. A floor's pieces are tagged "Ground": what drops on one lands with a
    noise (an item, a picture frame); a ceiling (`floor` False) is not."""
    xs = sorted({x0, x1, *[h[0] for h in holes], *[h[1] for h in holes]})
    zs = sorted({z0, z1, *[h[2] for h in holes], *[h[3] for h in holes]})
    cells = []
    for i in range(len(xs) - 1):
        for j in range(len(zs) - 1):
            cx, cz = (xs[i] + xs[i + 1]) / 2, (zs[j] + zs[j + 1]) / 2
            if any(h[0] <= cx <= h[1] and h[2] <= cz <= h[3] for h in holes):
                continue
            cells.append([xs[i], xs[i + 1], zs[j], zs[j + 1]])
    # Merge cells along x rows to keep the piece count down.
    merged = []
    for c in cells:
        for m in merged:
            if m[2] == c[2] and m[3] == c[3] and abs(m[1] - c[0]) < 1e-6:
                m[1] = c[1]
                break
        else:
            merged.append(list(c))
    out = []
    for i, (a, b, c, d) in enumerate(merged):
        center = ((a + b) / 2, top - thick / 2, (c + d) / 2)
        nx, nz = max(1, int((b - a) / CHUNK + 0.999)), max(1, int((d - c) / CHUNK + 0.999))
        if nx * nz == 1:
            out.append(box("%s%d" % (name, i), center, (b - a, thick, d - c), mat(material, b - a, d - c, tile), nav=nav,
                           **({"tag": "Ground"} if floor else {})))
            continue
        # One collider for the piece, its look in tiles.
        piece = box("%s%d" % (name, i), center, (b - a, thick, d - c), None, nav=nav, **({"tag": "Ground"} if floor else {}))
        piece["children"] = []
        for u in range(nx):
            for v in range(nz):
                ta, tb = a + (b - a) * u / nx, a + (b - a) * (u + 1) / nx
                tc, td = c + (d - c) * v / nz, c + (d - c) * (v + 1) / nz
                piece["children"].append({"name": "Look%d_%d" % (u, v), "position": r(((ta + tb) / 2 - center[0], 0, (tc + td) / 2 - center[2])),
                                          "components": [{"type": "MeshView", "primitive": "Box", "size": r((tb - ta, thick, td - tc)),
                                                          "material": mat(material, tb - ta, td - tc, tile)}]})
        out.append(piece)
    return out


def room(name, children):
    return {"name": name, "children": children}


def lamp(name, pos, color=(1, 0.78, 0.5), intensity=1.4, rng=5.5, active=True):
    # Short ranges: each surface is shaded by the lamps that reach it, and a lamp's reach is a
    # sphere that goes through floors; a room lamp (given 5.5 m) reaches across its room, its light
    # falling off toward the walls: a pool under the lamp, the corners dim but readable.
    if rng <= 5.5:
        rng, intensity = 7.5, intensity * 1.9
    return inst(name, "CeilingLamp", pos, active=active, components=[
        {"type": "Light", "lightType": "Point", "color": list(color), "intensity": round(intensity, 3), "range": rng}])


# The moon through a window: cool light that reaches across the room inside it.
MOON_SPILL = {"color": [0.55, 0.65, 0.95], "intensity": 1.5, "range": 8}


def moon_window(name, pos):
    return inst(name, "Window", pos, rot=(0, 180, 0), components=[dict({"type": "Light", "lightType": "Point"}, **MOON_SPILL)])


def part_templates(part):
    with open(generated_input(OUT, "scenes/parts/" + part)) as f:
        return {t["name"]: t for t in json.load(f)["templates"]}


DOOR_TEMPLATE = part_templates("DoorTemplate.json")["Door"]
FIGURES = part_templates("Figures.json")
RIGS = part_templates("Rigs.json")


def component(o, kind):
    return next(c for c in o["components"] if c["type"] == kind)


# How far back along the head's gaze each enemy's sight starts (m): its head's lead over its
# body, less 0.1 m.
SIGHT_BACK = {"Zorva": 0.26, "Kettor": 0.63}


def enemy_figure(name, path, cam):
    """The enemy: the figure of parts/Figures.json (its animator, footsteps, collider, agent, the
    jointed body and the chase voice) with its EnemyAI, and the attack camera's target rig in front
    of its face. `path` is the figure's own path in the scene."""
    o = copy.deepcopy(FIGURES[name + "Figure"])
    o["name"] = name
    component(o, "AudioSource")["playOnActivate"] = False
    component(o, "NavAgent").update({"radius": 0.4, "acceleration": 8, "turnSpeed": 360, "stopDistance": 0})
    voice = next(c for c in o["children"] if c["name"] == "ChaseVoice")
    voice["components"][0]["playOnActivate"] = False
    rig = copy.deepcopy(RIGS["AttackCamRig"])
    rig.update({"name": "AtackCamTarget", "position": cam[0], "rotation": cam[1]})
    o["children"].append(rig)
    # The sight and door rays start from a point under the head's gaze drawn back over the
    # body. The heads hang ahead of the bodies (Kettor's 0.75 m, Zorva's 0.35 m), past the
    # agent's 0.4 m from the walls: an enemy facing a wall had its head inside it, and a ray that
    # starts inside a wall does not stop at it, so it saw the player through the wall.
    head = next(c for c in o["children"] if c["name"] == "Body")
    for part in ("Torso", "Head"):
        head = next(c for c in head["children"] if c["name"] == part)
    head["children"].append({"name": "Sight", "position": [0, 0, -SIGHT_BACK[name]]})
    o["components"].append(
        {"type": "EnemyAI", "WalkSpeed": 2, "RunSpeed": 4, "WaypointPauseDuration": 2, "FieldOfView": 110,
         "MaxSightDistance": 20, "WithinDistance": 2.5, "StoppingDistance": 0.5, "AttackDistance": 2.0,
         "ZorvasHead": {"ref": path + "/Body/Torso/Head/Sight"}, "AtackCamTarget": {"ref": path + "/AtackCamTarget"},
         "ChaseVoice": {"ref": path + "/ChaseVoice"}, "WayPointParent": {"ref": path.rsplit("/", 1)[0] + "/Waypoints"}})
    return o


def door(name, pos, yaw=0, locked=False):
    """A copy of the door of parts/DoorTemplate.json, widened to the house's openings; its Leaf
    carries the animator, the collider, the obstacle and the Door (E opens and closes it, an enemy
    facing it opens it; a locked one waits for its lock's hook to call UnlockDoor)."""
    o = copy.deepcopy(DOOR_TEMPLATE)
    o.update({"name": name, "position": r(pos), "rotation": r((0, yaw, 0)), "scale": [DOOR_W - 0.02, 1.04, 1]})
    leaf = o["children"][0]
    for c in leaf["components"]:
        if c["type"] == "AudioSource":
            c["playOnActivate"] = False
        if c["type"] == "MeshView":
            c["material"] = dict(DOOR_LEAF)
    leaf["components"].append({"type": "Door", "isLocked": locked})
    return o


def picture_frame(name, pos, rot=None):
    """A PictureFrame rig copy that drops (its rigid body) when the player brushes it and is hung
    back after WaitTime; its fall is a noise the enemies hear."""
    return inst(name, "PictureFrame", pos, rot=rot, layer=STATIC, components=[
        {"type": "PhysicsBody", "mass": 2},
        {"type": "BoxCollider", "size": [0.5, 0.6, 0.06], "center": [0, -0.3, 0]},
        {"type": "BoxCollider", "isVolume": True, "size": [0.54, 0.64, 1.2], "center": [0, -0.3, 0]},
        {"type": "AudioSource", "clip": "Audio/GroundHit.wav", "playOnActivate": False, "spatial": True},
        {"type": "PictureFrame", "WaitTime": 10}])


def ladder(target, xrot, yrot, size=(1.4, 2, 1.4)):
    """A ladder's volume: L while standing in it climbs to the target (the player's eye height
    above the floor there)."""
    return [{"type": "BoxCollider", "isVolume": True, "size": list(size), "center": [0, 1.0, 0]},
            {"type": "Ladder", "Target": {"ref": target}, "Xrotation": xrot, "Yrotation": yrot}]


def unlock_door(path):
    return {"target": path + "/Leaf", "component": "Door", "method": "UnlockDoor"}


def vehicle_route(path, key, message, get_in, get_in_size, engine, cam, engine_size=(1, 1, 1)):
    """What makes a rig of parts/Rigs.json an escape: the seat's camera, the get-in volume
    (InOutManager), the engine volume (EngineTrigger: K with the key, once the route is clear,
    plays "Leave") and the win 2.5 s into the rig's "Leaving" clip. The route's ExitManager sits
    on the vehicle's Locks (it gathers the locks below it) and arms the engine."""
    anim = rig_animator(path.rsplit("/", 1)[1])
    leaving = next(st for st in anim["controller"]["states"] if st["name"] == "Leaving")
    leaving["events"] = [{"time": 2.5, "method": "InvokeEvent", "arg": 0}]
    comps = [anim, {"type": "AnimatorEventCaller", "AnimationEvents": [
        [{"target": "UIManager", "component": "UIManager", "method": "OnGameWin"}]]}]
    engine_path = path + "/EngineVolume"
    seat_cam = {"name": "SeatCam", "active": False, "position": cam[0], "rotation": cam[1],
                "components": [{"type": "Camera", "fieldOfView": 60, "nearPlane": 0.05, "farPlane": 45}]}
    children = [
        {"name": "InOutVolume", "layer": 2, "position": r(get_in), "components": [
            {"type": "BoxCollider", "isVolume": True, "size": r(get_in_size)},
            {"type": "InOutManager", "CameraControl": {"ref": path + "/Body/Seat/SeatCam"}, "SpriteIn": "UI/Standing.png",
             "SpriteOut": "UI/Crouching.png",
             "OnGettingIn": [{"target": engine_path, "component": "EngineTrigger", "method": "SimulateEnterTrigger"}],
             "OnGettingOut": [{"target": engine_path, "component": "EngineTrigger", "method": "SimulateExitTrigger"}]}]},
        {"name": "EngineVolume", "layer": 2, "position": r(engine), "components": [
            {"type": "BoxCollider", "isVolume": True, "size": list(engine_size)},
            {"type": "EngineTrigger", "Message": message, "Key": key,
             "OnCanEscape": [{"target": path, "component": "Animator", "method": "SetTrigger", "arg": "Leave"}]}]}]
    exit_manager = {"type": "ExitManager", "OnAllLocksUnlocked": [
        {"target": engine_path, "component": "EngineTrigger", "method": "ExitClear"}]}
    return comps, seat_cam, children, exit_manager


def lock(name, pos, item, hook, size=(0.25, 0.3, 0.15), material="Materials/Brass.json", lever=False):
    comp = {"type": "Lock", "UnlockerItem": item, "OnUnlock": hook}
    if lever:
        comp = {"type": "Lock", "IsLever": True, "OnUnlock": hook}
    return {"name": name, "layer": INTERACT, "position": r(pos), "components": [
        {"type": "BoxCollider", "size": r(size)},
        {"type": "MeshView", "primitive": "Box", "size": r(size), "material": material}, comp]}


def off(path):
    return {"target": path, "method": "SetActivated", "arg": False}


def on(path):
    return {"target": path, "method": "SetActivated", "arg": True}


def say(text):
    return {"target": "GameManager", "component": "GameManager", "method": "ShowDescriptiontext", "arg": text}


def planks(name, pos, size, yaw=0):
    """Boards nailed across an opening: a collider and an obstacle (a crowbar's lock takes them off)."""
    boards = []
    for i in range(3):
        boards.append({"name": "Board%d" % i, "position": r((0, -0.6 + i * 0.6, 0)), "rotation": [0, 0, (-8, 5, -4)[i]],
                       "components": [{"type": "MeshView", "primitive": "Box", "size": r((size[0] + 0.2, 0.18, 0.04)),
                                       "material": "Materials/Wood.json"}]})
    return {"name": name, "layer": STATIC, "position": r(pos), "rotation": [0, yaw, 0], "components": [
        {"type": "BoxCollider", "size": r((size[0], size[1], 0.1))},
        {"type": "NavObstacle", "size": r((size[0], size[1], 0.6))}], "children": boards}


def barrier(name, pos, size, material, yaw=0, children=None):
    """A solid thing in a passage that something opens (a gate, the garage door, a hatch lid)."""
    o = {"name": name, "layer": STATIC, "position": r(pos), "rotation": [0, yaw, 0], "components": [
        {"type": "BoxCollider", "size": r(size)},
        {"type": "MeshView", "primitive": "Box", "size": r(size), "material": material},
        {"type": "NavObstacle", "size": r((max(0.6, size[0]), size[1], max(0.6, size[2])))}]}
    if children:
        o["children"] = children
    return o


def hiding_wardrobe(path, pos, yaw):
    """A Wardrobe instance the player hides in: its door leaf (hinged at the front's left edge seen
    from outside, swung out by the door template's leaf animator) carries the HidingPlace, so the
    player's ray finds it from outside and from inside, and while it is shut it stops an enemy's
    gaze. The leaf's louvres let the view out; its collider is the whole leaf."""
    leaf_animator = copy.deepcopy(component(DOOR_TEMPLATE["children"][0], "Animator"))
    door_leaf = {"name": "Door", "layer": INTERACT, "position": [-0.6, 0, 0.345], "components": [
        leaf_animator,
        {"type": "BoxCollider", "size": [1.18, 1.86, 0.04], "center": [0.59, 1.12, 0], "navigationStatic": True},
        {"type": "MeshView", "mesh": "Meshes/WardrobeDoor.obj", "material": "Materials/DarkWood.json"},
        {"type": "HidingPlace", "HidingSpot": {"ref": path + "/HidingSpot"}, "OutSpot": {"ref": path + "/OutSpot"},
         "DoorAnimator": {"ref": path + "/Door"}}]}
    return inst(path.rsplit("/", 1)[1], "Wardrobe", pos, rot=(0, yaw, 0), children=[door_leaf])


def hiding_bed(path, pos, yaw, side):
    """A Bed instance the player hides under, looking out on its `side` (+1: the bed's +x, -1: -x);
    the HidingPlace sits on the bed (its colliders are the frame)."""
    turn = 90 if side > 0 else -90
    return inst(path.rsplit("/", 1)[1], "Bed", pos, rot=(0, yaw, 0), components=[
        {"type": "HidingPlace", "HidingSpot": {"ref": path + "/HidingSpot"}, "OutSpot": {"ref": path + "/OutSpot"}}],
        children=[{"name": "HidingSpot", "position": r((0.42 * side, 0.13, 0.1)), "rotation": [0, turn, 0]},
                  {"name": "OutSpot", "position": r((1.25 * side, 1.4, 0.1)), "rotation": [0, turn, 0]}])


# ---- templates -------------------------------------------------------------------------------

def templates():
    def mesh(name, file, material, collider=None, center=None, layer=STATIC, children=None, nav=True):
        comps = [{"type": "MeshView", "mesh": "Meshes/%s.obj" % file, "material": material}]
        if collider:
            c = {"type": "BoxCollider", "size": r(collider), "center": r(center or (0, collider[1] / 2, 0))}
            if nav:
                c["navigationStatic"] = True
            comps.insert(0, c)
        o = {"name": name, "layer": layer, "components": comps}
        if collider and nav and not children:
            o["static"] = True  # furniture built into the navigation mesh never moves
        if children:
            o["children"] = children
        return o

    return [
        # The hiding places' bodies (each instance adds its HidingPlace: hiding_wardrobe, hiding_bed).
        # The wardrobe: a carcass of boards round a hollow the player stands in; its door leaf, the
        # instance's, closes the front. The HidingSpot faces out through the door's louvres.
        mesh("Wardrobe", "Wardrobe", "Materials/DarkWood.json", children=[
            {"name": "Carcass", "layer": STATIC, "components": [
                {"type": "BoxCollider", "size": list(size), "center": list(center), "navigationStatic": True}
                for center, size in (((0, 1.05, -0.3), (1.2, 2.1, 0.05)), ((-0.58, 1.05, 0), (0.04, 2.1, 0.65)),
                                     ((0.58, 1.05, 0), (0.04, 2.1, 0.65)), ((0, 2.08, 0), (1.2, 0.06, 0.65)),
                                     ((0, 0.1, 0), (1.2, 0.2, 0.65)))]},
            {"name": "HidingSpot", "position": [0, 1.5, 0.02]},
            {"name": "OutSpot", "position": [0, 1.4, 1.1]}]),
        # The bed: the mattress on a high frame; under it, between the legs, a hollow the player
        # lies in, looking out sideways (the colliders close the sides to the floor, so a gaze or a
        # ray from outside stops at the frame). HidingSpot and OutSpot face +x; an instance turns
        # them with `side`.
        {"name": "Bed", "layer": STATIC, "static": True, "components": [
            {"type": "BoxCollider", "size": list(size), "center": list(center), "navigationStatic": True}
            for center, size in (((0, 0.44, 0), (1.5, 0.2, 2.1)), ((0, 0.6, -1.04), (1.56, 1.2, 0.08)),
                                 ((0.74, 0.17, 0), (0.04, 0.34, 2.1)), ((-0.74, 0.17, 0), (0.04, 0.34, 2.1)),
                                 ((0, 0.17, 1.03), (1.5, 0.34, 0.04)))] + [
            {"type": "MeshView", "mesh": "Meshes/Bed.obj", "material": "Materials/Bedding.json"}]},
        mesh("Table", "Table", "Materials/Wood.json", (1.2, 0.78, 0.8)),
        dict(mesh("Chair", "Chair", "Materials/Wood.json"), static=True),
        mesh("Shelves", "Shelves", "Materials/Wood.json", (1.0, 1.9, 0.35)),
        mesh("Sofa", "Sofa", "Materials/Fabric.json", (2.0, 0.85, 0.9)),
        mesh("Counter", "Counter", "Materials/Counter.json", (2.4, 0.9, 0.6)),
        mesh("Bathtub", "Bathtub", "Materials/Porcelain.json", (0.8, 0.6, 1.7)),
        mesh("Crate", "Crate", "Materials/Wood.json", (0.8, 0.8, 0.8)),
        {"name": "CeilingLamp", "static": True, "children": [
            {"name": "Shade", "components": [{"type": "MeshView", "mesh": "Meshes/Lampshade.obj",
                                              "material": "Materials/Lampshade.json"}]}]},
        {"name": "Window", "static": True, "children": [
            {"name": "Frame", "components": [{"type": "MeshView", "mesh": "Meshes/WindowFrame.obj",
                                              "material": "Materials/Wood.json"}]},
            {"name": "Glass", "layer": STATIC, "components": [
                {"type": "BoxCollider", "size": [1.1, 1.2, 0.04]},
                {"type": "MeshView", "primitive": "Box", "size": [1.1, 1.2, 0.02], "material": "Materials/NightGlass.json"}]}]},
        # A flight of 15 steps, 1.2 m wide, rising 3 m over 4.5 m toward +z from the object's origin
        # (its foot); walked as a ramp.
        {"name": "StairFlight", "static": True, "children": [
            {"name": "Ramp", "layer": STATIC, "position": [0, 1.5, 2.25], "rotation": [-33.69, 0, 0], "components": [
                {"type": "BoxCollider", "size": [1.2, 0.05, 5.41], "navigationStatic": True}]},
            {"name": "Steps", "components": [{"type": "MeshView", "mesh": "Meshes/Stairs.obj", "material": STAIR_TREADS}]}]},
        {"name": "PaintingFrame", "children": [
            {"name": "Canvas", "components": [{"type": "MeshView", "mesh": "Meshes/Painting.obj", "material": "Materials/Painting.json"}]}]},
    ]


# ---- ground floor ----------------------------------------------------------------------------

def ground():
    W, H = "Wallpaper", 3.0
    walls = []
    # Outer walls (window holes low enough for moonlight to read, sills above the climb height).
    walls += wall("South", (-10, -7), (10, -7), 0, H, "Brick", [(2.5, DOOR_W, DOOR_H), (8.5, DOOR_W, DOOR_H), (14.5, 1.2, 2.2, 1.0)])
    walls += wall("North", (-10, 7), (10, 7), 0, H, "Brick", [(4, 1.2, 2.2, 1.0), (10, 1.2, 2.2, 1.0), (16, 1.2, 2.2, 1.0)])
    walls += wall("West", (-10, -7), (-10, 7), 0, H, "Brick", [(7.75, DOOR_W, DOOR_H)])
    walls += wall("East", (10, -7), (10, 7), 0, H, "Brick", [(10, 1.2, 2.2, 1.0)])
    # Inner walls.
    walls += wall("KitchenSouth", (-10, 0), (-5, 0), 0, H, W, [(2.5, DOOR_W, DOOR_H)])           # pantry door
    walls += wall("HallNorth", (-5, 0), (3, 0), 0, H, W, [(4.5, DOOR_W, DOOR_H)])                # hall -> dining
    walls += wall("StudyNorth", (3, 0), (10, 0), 0, H, W, [(5.5, DOOR_W, DOOR_H)])              # living -> bath
    walls += wall("KitchenEast", (-4, 0), (-4, 7), 0, H, W, [(3.5, 1.6, 2.4)])                  # kitchen <-> dining
    walls += wall("DiningEast", (1, 0), (1, 7), 0, H, W, [(3.5, 2.0, 2.4)])                     # dining <-> living
    walls += wall("PantryEast", (-5, -7), (-5, 0), 0, H, W)
    walls += wall("HallEast", (3, -7), (3, 0), 0, H, W, [(3.5, DOOR_W, DOOR_H)])               # hall -> study
    walls += wall("StudyEast", (6.5, -7), (6.5, 0), 0, H, W)
    # The stairs along the pantry wall: the flight up climbs south from the hall's north end; the
    # cellar flight runs under it, down north from the cellar door at the hall's south end.
    walls += wall("StairWall", (-3.4, -5.5), (-3.4, -1.6), 0, H, W)
    # Lamps over the doorways of the rooms with none of their own (in the lintel: both sides lit).
    fill_light(walls, "KitchenSouth1", (1, 0.8, 0.55), 1.7, 7.0)   # the pantry door
    fill_light(walls, "HallEast1", (1, 0.8, 0.55), 1.3, 6.5)       # the study door
    fill_light(walls, "StudyNorth1", (1, 0.8, 0.55), 1.3, 6.5)     # the bathroom door
    floor_holes = [(-4.9, -3.5, -5.5, -1.0)]  # the cellar flight
    floors = slab("Floor", -10, 10, -7, 7, 0.0, 0.3, "Boards", floor_holes, tile=1.5)
    ceiling = []  # the upper floor's slab is the ceiling

    cellar = {"name": "CellarDoor", "position": [-4.2, 0, -5.7], "children": [
        door("Door", (0, 0, 0), 0),
        planks("Planks", (0, 1.1, -0.15), (1.5, 2.1)),
        # The planks' lock: the crowbar used on them pulls them off.
        {"name": "PlanksLock", "layer": INTERACT, "position": [0, 1.1, -0.25], "components": [
            {"type": "BoxCollider", "size": [1.0, 1.6, 0.1]},
            {"type": "Lock", "UnlockerItem": "CrowBar",
             "OnUnlock": [off("House/Ground/Hall/CellarDoor/Planks"), off("House/Ground/Hall/CellarDoor/PlanksLock"),
                          say("The planks came off")]}]}]}
    front = {"name": "FrontDoor", "position": [-1.5, 0, -7], "children": [
        {"name": "Leaf", "layer": STATIC, "position": [0, 1.05, 0.0], "components": [
            {"type": "BoxCollider", "size": [1.0, 2.1, 0.12], "navigationStatic": True},
            {"type": "MeshView", "primitive": "Box", "size": [0.98, 2.1, 0.08], "material": "Materials/DarkWood.json"}]},
        dict(planks("Nails", (0, 1.05, -0.1), (1.2, 2.1)), components=[]),
        # Nothing opens it: a player tries it first and learns the house is shut.
        {"name": "FrontDoorLock", "layer": INTERACT, "position": [0.35, 1.0, 0.15], "components": [
            {"type": "BoxCollider", "size": [0.9, 1.8, 0.1]},
            {"type": "SimpleInteractable", "Hint": "Try", "OnInteract": [say("It is nailed shut from outside")]}]}]}
    hall = room("Hall", [
        inst("StairsUp", "StairFlight", (-4.2, 0, -1.0), rot=(0, 180, 0), scale=[1.17, 1, 1]),
        # The cellar flight: its foot is in the basement at z -1, climbing south to the cellar door.
        inst("StairsDown", "StairFlight", (-4.2, -3, -1.0), rot=(0, 180, 0), scale=[1.17, 1, 1]),
        front, cellar,
        door("DiningDoor", (-0.5, 0, 0)),
        door("StudyDoor", (3, 0, -3.5), 90),
        lamp("Lamp", (0.5, 2.75, -3.5), intensity=1.2, rng=5.5),
        inst("Shelves", "Shelves", (2.6, 0, -6.2), rot=(0, -90, 0)),
        empty("Frames", (2.88, 2.2, -1.5), children=[picture_frame("Frame1", (0, 0, 0), rot=(0, -90, 0))]),
        # A wardrobe by the nailed front door: somewhere to hide on the ground floor, which both
        # enemies cross.
        hiding_wardrobe("House/Ground/Hall/Wardrobe", (0.8, 0, -6.25), 0),
    ])
    kitchen = room("Kitchen", [
        inst("Counter", "Counter", (-8.6, 0, 6.5)),
        inst("Counter2", "Counter", (-9.6, 0, 4.0), rot=(0, 90, 0)),
        inst("Table", "Table", (-6.5, 0, 3.5)),
        inst("Chair1", "Chair", (-6.5, 0, 2.8)), inst("Chair2", "Chair", (-6.5, 0, 4.2), rot=(0, 180, 0)),
        {"name": "GarageDoor", "position": [-10, 0, 0.75], "children": [
            door("Door", (0, 0, 0), 90, locked=True),
            # The handle-less door: the door handle fitted opens it.
            lock("HandleLock", (0.15, 1.0, 0.3), "DoorHandle",
                 [unlock_door("House/Ground/Kitchen/GarageDoor/Door"), say("The handle fits")], size=(0.1, 0.2, 0.2),
                 material="Materials/Iron.json")]},
        lamp("Lamp", (-7, 2.75, 3.5), intensity=1.3, rng=5.5),
        hiding_wardrobe("House/Ground/Kitchen/Wardrobe", (-4.75, 0, 1.3), -90),
    ])
    dining = room("Dining", [inst("Table", "Table", (-1.5, 0, 3.5)), inst("Chair1", "Chair", (-2.3, 0, 3.5), rot=(0, 90, 0)),
                             inst("Chair2", "Chair", (-0.7, 0, 3.5), rot=(0, -90, 0)),
                             inst("Shelves", "Shelves", (-1.5, 0, 6.7), rot=(0, 180, 0)),
                             hiding_wardrobe("House/Ground/Dining/Wardrobe", (0.25, 0, 5.9), -90)])
    living = room("Living", [inst("Sofa", "Sofa", (5.5, 0, 4.5), rot=(0, 180, 0)), inst("Table", "Table", (5.5, 0, 2.8)),
                             inst("Shelves", "Shelves", (9.6, 0, 2.0), rot=(0, -90, 0)),
                             lamp("Lamp", (5.5, 2.75, 3.5), color=(1, 0.7, 0.45), intensity=1.2, rng=5.5)])
    pantry = room("Pantry", [
        inst("Shelves1", "Shelves", (-9.6, 0, -2.5), rot=(0, 90, 0)), inst("Shelves2", "Shelves", (-9.6, 0, -4.0), rot=(0, 90, 0)),
        {"name": "Window", "position": [-7.5, 0, -7], "children": [
            planks("Planks", (0, 1.0, 0.12), (1.2, 2.0)),
            {"name": "PlanksLock", "layer": INTERACT, "position": [0, 1.0, 0.25], "components": [
                {"type": "BoxCollider", "size": [1.0, 1.6, 0.1]},
                {"type": "Lock", "UnlockerItem": "CrowBar",
                 "OnUnlock": [off("House/Ground/Pantry/Window/Planks"), off("House/Ground/Pantry/Window/PlanksLock"),
                              say("The window is open")]}]}]},
        # The crawl vent to the basement's storage: E at its grille crawls through (a Teleport);
        # the NavLink is the same way for the checker and the agents.
        empty("CrawlVent", (-6, 0.3, -0.4), layer=INTERACT, components=[
            {"type": "NavLink", "end": {"ref": "House/Basement/Storage/VentExit"}, "bothWays": False},  # no way back up it
            {"type": "BoxCollider", "size": [0.7, 0.5, 0.15]},
            {"type": "MeshView", "primitive": "Box", "size": [0.6, 0.4, 0.03], "material": "Materials/Iron.json"},
            {"type": "Teleport", "Target": {"ref": "House/Basement/Storage/VentExit/Arrival"}, "Xrotation": 0, "Yrotation": 90},
            {"type": "SimpleInteractable", "Hint": "Crawl in", "OnInteract": [
                {"target": "House/Ground/Pantry/CrawlVent", "component": "Teleport", "method": "DoTeleportation"}]}]),
    ])
    study = room("Study", [inst("Table", "Table", (4.8, 0, -5.5)), inst("Chair", "Chair", (4.8, 0, -4.8), rot=(0, 180, 0)),
                           inst("Shelves", "Shelves", (6.1, 0, -2.0), rot=(0, -90, 0))])
    bath = room("Bath", [inst("Bathtub", "Bathtub", (9.3, 0, -5.5)), empty("ZorvaSpawn", ZORVA_SPAWN)])
    windows = [moon_window("WindowN%d" % i, (x, 1.6, 7)) for i, x in enumerate((-6, 0, 6))]
    doors = [door("LivingBathDoor", (8.5, 0, 0)), door("PantryDoor", (-7.5, 0, 0))]
    return {"name": "Ground", "children": [
        {"name": "Structure", "children": floors + walls + ceiling + windows},
        hall, kitchen, dining, living, pantry, study, bath] + [{"name": "Doors", "children": doors}]}


# ---- upper floor -----------------------------------------------------------------------------

def upper():
    W, y0, H = "Wallpaper", 3.0, 3.0
    walls = []
    walls += wall("USouth", (-10, -7), (10, -7), y0, H, "Brick", [(4, 1.2, 2.2, 1.0), (12, 1.2, 2.2, 1.0)])
    walls += wall("UNorth", (-10, 7), (10, 7), y0, H, "Brick", [(2.5, 1.2, 2.2, 1.0), (10, 1.2, 2.2, 1.0), (16.5, 1.2, 2.2, 1.0)])
    walls += wall("UWest", (-10, -7), (-10, 7), y0, H, "Brick", [(1.25, DOOR_W, DOOR_H), (11, 1.2, 2.2, 1.0)])  # roof door
    walls += wall("UEast", (10, -7), (10, 7), y0, H, "Brick", [(8, 1.2, 2.2, 1.0)])
    # The corridor's wall stops at the stairwell, which is open up to the roof.
    walls += wall("CorridorNorthW", (-10, -4.5), (-5, -4.5), y0, H, W, [(2.5, DOOR_W, DOOR_H)])
    walls += wall("CorridorNorthE", (-3.4, -4.5), (10, -4.5), y0, H, W, [(3.4, DOOR_W, DOOR_H), (9.9, DOOR_W, DOOR_H)])
    walls += wall("BedroomNorth", (-10, 1.5), (-5, 1.5), y0, H, W, [(2.5, DOOR_W, DOOR_H)])
    walls += wall("BedroomEast", (-5, -4.5), (-5, 7), y0, H, W)
    walls += wall("ChildEast", (3, -4.5), (3, 7), y0, H, W)
    # The stairwell's rails in the doorways' pale trim: the way down is the slot between them.
    walls += wall("WellRail", (-3.4, -5.5), (-3.4, -0.9), y0, 1.0, "Trim")
    # A warm light over the stairwell (on its rail): the flight lit from the hall to the corridor's
    # west end, so the way up and down reads from across the hall.
    fill_light(walls, "WellRail0", (1, 0.8, 0.55), 1.6, 7.0)
    walls += wall("WellRailW", (-5, -5.5), (-5, -4.5), y0, 1.0, "Trim")
    walls += wall("WellNorth", (-5, -0.9), (-3.4, -0.9), y0, H, W)
    floors = slab("Floor", -10, 10, -7, 7, 3.0, 0.3, "Boards", [(-4.9, -3.5, -5.5, -1.0)], tile=1.5)
    ceiling = slab("Ceiling", -10, 10, -7, 7, 6.0, 0.2, "Plaster", [(5.0, 6.0, -6.2, -5.3)], tile=3, floor=False)
    corridor = room("Corridor", [
        # The rooms' doors swing out into the corridor.
        door("BedroomDoor", (-7.5, y0, -4.5), 180), door("ChildDoor", (0, y0, -4.5), 180), door("MasterDoor", (6.5, y0, -4.5), 180),
        {"name": "RoofDoor", "position": [-10, y0, -5.75], "children": [
            door("Door", (0, 0, 0), 90, locked=True),
            lock("RoofLock", (0.15, 1.0, 0.3), "SpecialKey", [unlock_door("House/Upper/Corridor/RoofDoor/Door"), say("The roof door opens")],
                 size=(0.1, 0.25, 0.2))]},
        {"name": "AtticHatch", "position": [5.5, 5.9, -5.75], "children": [
            barrier("Lid", (0, 0, 0), (1.0, 0.08, 0.9), "Materials/Wood.json"),
            lock("Padlock", (0.3, -0.12, 0), "PadlockKey", [off("House/Upper/Corridor/AtticHatch/Lid"),
                                                            off("House/Upper/Corridor/AtticHatch/Padlock"),
                                                            on("House/Upper/Corridor/AtticHatch/Ladder"), say("The padlock drops")],
                 size=(0.2, 0.25, 0.2)),
            # The ladder up, there once the padlock drops: L at its foot climbs into the attic; the
            # NavLink is the way the checker and the agents follow.
            empty("Ladder", (0, -2.8, 0.6), active=False, layer=2, components=[
                {"type": "NavLink", "end": {"ref": "House/Attic/HatchTop"}},
                {"type": "MeshView", "primitive": "Box", "size": [0.5, 2.8, 0.08], "center": [0, 1.4, -0.45],
                 "material": "Materials/Wood.json"}] + ladder("House/Attic/HatchTop/Arrival", 10, 0),
                children=[empty("Foot", (0, 1.4, 0.4))])]},
        # Picture frames over the corridor's hard floor (the PictureFrame rig; its noise trap lands with the class).
        empty("Frames", (0, y0 + 2.0, -6.88), children=[picture_frame("Frame%d" % i, (x, 0, 0)) for i, x in enumerate((4.5, -2, 2, 8), 1)]),
        lamp("Lamp", (1, 5.75, -5.75), intensity=1.0, rng=5.5),
    ])
    bedroom = room("PlayerBedroom", [inst("Bed", "Bed", (-8.8, y0, -1.5)),
                                      hiding_wardrobe("House/Upper/PlayerBedroom/Wardrobe", (-5.8, y0, 0.9), -90),
                                      inst("Table", "Table", (-9.2, y0, -3.7), rot=(0, 90, 0)),
                                      lamp("Lamp", (-7.5, 5.75, -1.5), intensity=0.7, rng=5.5),
                                      empty("PlayerStart", (-7.5, y0 + 1.4, -2.5))])
    bath = room("UpperBath", [inst("Bathtub", "Bathtub", (-9.3, y0, 5.5))])
    child = room("ChildRoom", [hiding_bed("House/Upper/ChildRoom/Bed", (1.8, y0, 5.5), 0, side=-1), inst("Shelves", "Shelves", (-1.5, y0, 6.6), rot=(0, 180, 0)),
                               inst("Chair", "Chair", (0, y0, 2))])
    master = room("MasterBedroom", [
        hiding_bed("House/Upper/MasterBedroom/Bed", (6.5, y0, 5.6), 0, side=1),
        hiding_wardrobe("House/Upper/MasterBedroom/Wardrobe", (9.5, y0, 0), -90),
        {"name": "Safe", "layer": STATIC, "position": [3.6, y0, 5.5], "rotation": [0, 90, 0], "components": [
            {"type": "BoxCollider", "size": [0.7, 0.8, 0.6], "center": [0, 0.4, 0], "navigationStatic": True},
            {"type": "MeshView", "mesh": "Meshes/Safe.obj", "material": "Materials/SafeSteel.json"}], "children": [
            {"name": "SafeDoor", "layer": STATIC, "position": [0, 0.4, 0.31], "components": [
                {"type": "BoxCollider", "size": [0.6, 0.7, 0.04]},
                {"type": "MeshView", "primitive": "Box", "size": [0.6, 0.7, 0.04], "material": "Materials/SafeSteel.json"}]},
            {"name": "Dial", "layer": INTERACT, "position": [0.15, 0.5, 0.36], "components": [
                {"type": "BoxCollider", "size": [0.2, 0.2, 0.1]},
                {"type": "MeshView", "primitive": "Cylinder", "size": [0.12, 0.03, 0.12], "material": "Materials/Brass.json"},
                {"type": "Lock", "UnlockerItem": "SafeKey", "OnUnlock": [
                    off("House/Upper/MasterBedroom/Safe/SafeDoor"), off("House/Upper/MasterBedroom/Safe/Dial"),
                    on("House/Upper/MasterBedroom/Safe/Inside"), say("The safe opens")]}]},
            empty("Inside", (0, 0.12, 0.35), active=False)]},
    ])
    windows = [moon_window("WindowN%d" % i, (x, y0 + 1.6, 7)) for i, x in enumerate((-7.5, 0, 6.5))]
    return {"name": "Upper", "children": [{"name": "Structure", "children": floors + walls + ceiling + windows},
                                          corridor, bedroom, bath, child, master]}


# ---- basement --------------------------------------------------------------------------------

def basement():
    y0, H, M = -3.0, 2.5, "Concrete"
    walls = []
    walls += wall("BWest", (-8, -1), (-8, 5), y0, H, M)
    walls += wall("BEast", (5, -1), (5, 5), y0, H, M)
    walls += wall("BNorth", (-8, 5), (5, 5), y0, H, M)
    walls += wall("BSouthW", (-8, -1), (-5, -1), y0, H, M)
    walls += wall("BSouthE", (-3.4, -1), (5, -1), y0, H, M)
    walls += wall("WellW", (-5, -5.6), (-5, -1), y0, 3.0, M)
    walls += wall("WellE", (-3.4, -5.6), (-3.4, -1), y0, 3.0, M)
    walls += wall("FuseEast", (-5, -1), (-5, 5), y0, H, M, [(3.0, DOOR_W, DOOR_H)])
    walls += wall("RoomsWest", (0, -1), (0, 5), y0, H, M, [(1.5, DOOR_W, DOOR_H), (4.5, DOOR_W, DOOR_H)])
    walls += wall("RoomsMid", (0, 2), (5, 2), y0, H, M)
    floors = slab("Floor", -8, 5, -1, 5, y0, 0.3, "Concrete", tile=2.5)
    # The basement's lamps are dead until the fuse is in.
    fuse = room("FuseRoom", [
        {"name": "FuseBox", "layer": INTERACT, "position": [-7.85, y0 + 1.3, 1.5], "rotation": [0, 90, 0], "components": [
            {"type": "BoxCollider", "size": [0.5, 0.6, 0.2]},
            {"type": "MeshView", "mesh": "Meshes/FuseBox.obj", "material": "Materials/FuseBox.json"},
            {"type": "Lock", "UnlockerItem": "Fuse", "OnUnlock": [
                on("House/Basement/FuseRoom/Lamp"), on("House/Basement/Storage/Lamp"),
                on("Garage/Lever"), off("Garage/LeverDead"), say("The lights hum back on")]}]},
        lamp("Lamp", (-6.5, y0 + 2.3, 1.5), color=(0.9, 0.95, 1), intensity=1.2, rng=5.5, active=False),
        inst("Shelves", "Shelves", (-6.5, y0, 4.6), rot=(0, 180, 0))])
    security = room("SecurityRoom", [
        {"name": "Door", "position": [0, y0, 3.5], "children": [
            door("Door", (0, 0, 0), 90, locked=True),
            lock("Lock", (-0.15, 1.0, -0.4), "SecurityKey", [unlock_door("House/Basement/SecurityRoom/Door/Door"), say("The security room is open")],
                 size=(0.1, 0.25, 0.2))]},
        {"name": "WeaponCabinet", "layer": STATIC, "position": [4.6, y0, 3.5], "rotation": [0, -90, 0], "components": [
            {"type": "BoxCollider", "size": [1.2, 1.9, 0.5], "center": [0, 0.95, 0], "navigationStatic": True},
            {"type": "MeshView", "mesh": "Meshes/Cabinet.obj", "material": "Materials/DarkWood.json"}], "children": [
            {"name": "Glass", "layer": STATIC, "position": [0, 1.0, 0.27], "components": [
                {"type": "BoxCollider", "size": [1.1, 1.6, 0.03]},
                {"type": "MeshView", "primitive": "Box", "size": [1.1, 1.6, 0.02], "material": "Materials/CabinetGlass.json"}]},
            {"name": "GlassLock", "layer": INTERACT, "position": [0.45, 1.0, 0.32], "components": [
                {"type": "BoxCollider", "size": [0.15, 0.2, 0.1]},
                {"type": "MeshView", "primitive": "Box", "size": [0.08, 0.12, 0.05], "material": "Materials/Brass.json"},
                {"type": "Lock", "UnlockerItem": "WeaponKey", "OnUnlock": [
                    off("House/Basement/SecurityRoom/WeaponCabinet/Glass"), off("House/Basement/SecurityRoom/WeaponCabinet/GlassLock"),
                    on("House/Basement/SecurityRoom/WeaponCabinet/Inside"), say("The glass swings open")]}]},
            empty("Inside", (0, 0.3, 0.5), active=False)]},
        # The monitor the camera of the boathouse shows on.
        # E shows the boathouse's camera (the room's reward beside the WeaponKey); E or Escape is back.
        {"name": "Monitor", "layer": INTERACT, "position": [2.5, y0 + 1.03, 4.5], "components": [
            {"type": "BoxCollider", "size": [0.7, 0.5, 0.3]},
            {"type": "MeshView", "primitive": "Box", "size": [0.7, 0.5, 0.3], "material": {"color": [0.1, 0.12, 0.14], "emission": [0.05, 0.12, 0.1]}},
            {"type": "CameraMonitor", "MonitorCamera": {"ref": "Lake/Boathouse/SecurityCam"}, "MonitorPanel": {"ref": "MonitorCanvas/MonitorPanel"},
             "UseText": "Watch the boathouse camera", "BackText": "Back"}], "children": [
            {"name": "Screen", "position": [0, 0.02, -0.151], "components": [
                {"type": "MeshView", "primitive": "Box", "size": [0.6, 0.38, 0.005], "material": {"color": [0.2, 0.35, 0.3], "emission": [0.12, 0.3, 0.22]}}]}]},
        inst("Table", "Table", (2.5, y0, 4.3))])
    storage = room("Storage", [
        inst("Crate1", "Crate", (4.3, y0, -0.3)), inst("Crate2", "Crate", (4.2, y0, 0.6), rot=(0, 20, 0)),
        # The torn painting: a multi-part lock; each piece of the picture fills its slot, and the
        # whole picture opens the compartment that holds the special key.
        {"name": "TornPainting", "layer": INTERACT, "position": [2.5, y0 + 1.4, 1.9], "rotation": [0, 180, 0], "components": [
            {"type": "BoxCollider", "size": [1.0, 0.8, 0.1]},
            {"type": "MultiLock", "itemTypes": ["APieceOfPicture", "PieceOfPicture", "PieceOfAPicture"],
             "ObjectToActivate": [{"ref": "House/Basement/Storage/TornPainting/Slot%d" % i} for i in range(3)],
             "OnAllUnlocked": [on("House/Basement/Storage/TornPainting/Compartment"), say("Something clicks behind the painting")]}],
         "children": [
            inst("Frame", "PaintingFrame", (0, 0, 0)),
            # The three slots of the multi-part lock and the hidden compartment behind the painting.
            *[empty("Slot%d" % i, (-0.3 + 0.3 * i, 0, -0.05), active=False, components=[
                {"type": "MeshView", "primitive": "Box", "size": [0.26, 0.3, 0.01], "material": "Materials/Painting.json"}])
              for i in range(3)],
            # Shut until the three pieces are in.
            empty("Compartment", (0, -1.3, 0.4), active=False)]},
        empty("VentExit", (-1.0, y0 + 0.3, 0.5), children=[empty("Arrival", (0.3, 1.1, 0))]),
        lamp("Lamp", (2.5, y0 + 2.3, 0), color=(0.9, 0.95, 1), intensity=1.1, rng=5.5, active=False)])
    corridor = room("Corridor", [door("FuseDoor", (-5, y0, 2), 90), door("StorageDoor", (0, y0, 0.5), 90),
                                 # A caged work lamp on its own battery: the one light down here before the fuse is in.
                                 lamp("Lantern", (-2.5, y0 + 2.3, 2.0), color=(0.7, 0.8, 1.0), intensity=0.9, rng=5.5)])
    return {"name": "Basement", "children": [{"name": "Structure", "children": floors + walls}, fuse, security, storage, corridor]}


# ---- attic -----------------------------------------------------------------------------------

def attic():
    y0 = 6.0
    parts = []
    # The roof: two pitched planes over the whole house (seen from the yard, too).
    for side, z in (("North", 3.5), ("South", -3.5)):
        ang = 17.1 if side == "North" else -17.1
        parts.append({"name": "Roof" + side, "static": True, "position": r((0, y0 + 1.15, z)), "rotation": r((ang, 0, 0)), "components": [
            {"type": "MeshView", "primitive": "Box", "size": [20.8, 0.12, 7.6], "material": mat("Roof", 20.8, 7.6, 1.5)}]})
    for side, x in (("West", -10), ("East", 10)):
        parts.append({"name": "Gable" + side, "layer": STATIC, "static": True, "position": [x, y0, 0], "rotation": [0, 90, 0], "components": [
            {"type": "BoxCollider", "size": [14, 1.2, 0.2], "center": [0, 0.6, 0]},
            {"type": "MeshView", "mesh": "Meshes/Gable.obj", "material": mat("Brick", 14, 2.25, 2.0)},
            # The moon through the gable's vent, along the attic's ends.
            {"type": "Light", "lightType": "Point", "color": [0.55, 0.65, 0.95], "intensity": 3.8, "range": 9}]})
    parts += wall("KneeN", (-10, 6.7), (10, 6.7), y0, 0.5, "Boards")
    parts += wall("KneeS", (-10, -6.7), (10, -6.7), y0, 0.5, "Boards")
    parts.append({"name": "Floorboards", "static": True, "position": [0, y0 + 0.005, 0], "components": [
        {"type": "MeshView", "primitive": "Box", "size": [19.8, 0.01, 13.8], "material": mat("Boards", 19.8, 13.8, 1.5)}]})
    return {"name": "Attic", "children": parts + [
        # The hatch from above: L climbs down to the ladder's foot.
        # The corridor's light coming up round the hatch.
        empty("HatchTop", (5.5, y0, -4.9), layer=2, components=ladder("House/Upper/Corridor/AtticHatch/Ladder/Foot", 10, 180, (1.2, 2, 1.0)) + [
            {"type": "Light", "lightType": "Point", "color": [1, 0.82, 0.6], "intensity": 3.0, "range": 9}],
              children=[empty("Arrival", (0, 1.4, 0.9))]),
        empty("KettorSpawn", KETTOR_SPAWN),
        inst("Crate1", "Crate", (-6, y0, 1)), inst("Crate2", "Crate", (-5, y0, 2.1), rot=(0, 30, 0)),
        inst("Shelves", "Shelves", (2, y0, 6.0), rot=(0, 180, 0)) | {"scale": [1, 0.7, 1]},
        lamp("Bulb", (0, y0 + 1.7, 0), color=(1, 0.85, 0.6), intensity=3.6, rng=9)]}


# ---- garage and its roof terrace -------------------------------------------------------------

def garage():
    x0, x1, z0, z1 = -18, -10, -6.5, 1.5
    walls = []
    walls += wall("GWest", (x0, z0), (x0, z1), 0, 3, "Brick", [(3.5, 3.0, 2.5)])     # the door to the yard
    walls += wall("GNorth", (x0, z1), (x1, z1), 0, 3, "Brick")
    walls += wall("GSouth", (x0, z0), (x1, z0), 0, 3, "Brick")
    walls += wall("Parapet", (x0, z0), (x0, z1), 3, 1.0, "Brick") + wall("ParapetN", (x0, z1), (x1, z1), 3, 1.0, "Brick")
    walls += wall("ParapetS", (x0, z0), (x1, z0), 3, 1.0, "Brick")
    roof = slab("Roof", x0, x1, z0, z1, 3.0, 0.25, "Concrete", tile=2)
    # The helicopter: the rig's animator ("Leave") lifts its Body off; the seat is in the Body. Its
    # route: the manual, the spark plug and the rotor bolt; the key starts it.
    hpath = "Garage/Terrace/Helicopter"
    comps, seat_cam, route, exit_manager = vehicle_route(hpath, "HelicopterKey", "The helicopter will not start",
                                                         (1.9, 1, 0.5), (1.6, 2, 3), (0, 1, 0.8), ((0, 0.5, 0.3), (5, 0, 0)))
    heli = {"name": "Helicopter", "position": [-14, 3.0, -2.5], "rotation": [0, 90, 0], "components": comps, "children": [
        # Where the standing helicopter keeps walkers off the terrace (its body is no part of the
        # mesh): the body's box and a walker's radius round it, so paths go round the nose or tail.
        {"name": "Footprint", "position": [0, 1.2, 0.3], "components": [{"type": "NavObstacle", "size": [3.0, 2.4, 6.3]}]},
        {"name": "Body", "layer": STATIC, "components": [
            {"type": "BoxCollider", "size": [2.2, 2.4, 5.5], "center": [0, 1.2, 0.3]},
            {"type": "MeshView", "mesh": "Meshes/Helicopter.obj", "material": "Materials/Helicopter.json"}], "children": [
            {"name": "Rotor", "position": [0, 2.55, 0], "components": [
                {"type": "MeshView", "mesh": "Meshes/Rotor.obj", "material": "Materials/Iron.json"}]},
            empty("Seat", (0, 1.1, 0.9), children=[seat_cam])]},
        {"name": "Locks", "components": [exit_manager], "children": [
            lock("HelicopterLock", (1.15, 1.2, 0.8), "HelicopterManual", [say("The manual explains the controls")],
                 size=(0.1, 0.4, 0.6), material="Materials/Iron.json"),
            lock("SparkPlugLock", (-1.15, 1.0, -0.6), "SparkPlug", [say("The spark plug is in")], size=(0.1, 0.3, 0.3),
                 material="Materials/Iron.json"),
            # The rotor's bolt, under the cowling on the get-in side (on the roof it sat inside the
            # body, out of the hand's reach).
            lock("RotorBoltLock", (1.15, 1.6, -0.6), "Wrench", [say("The rotor bolt is tight")], size=(0.1, 0.3, 0.3),
                 material="Materials/Iron.json")]}] + route}
    return {"name": "Garage", "children": [
        {"name": "Structure", "children": walls + roof},
        {"name": "Car", "layer": STATIC, "position": [-14, 0, -2.5], "components": [
            {"type": "BoxCollider", "size": [1.8, 1.4, 4.2], "center": [0, 0.7, 0], "navigationStatic": True},
            {"type": "MeshView", "mesh": "Meshes/Car.obj", "material": "Materials/CarPaint.json"}]},
        {"name": "YardDoor", "position": [x0, 0, -3], "children": [
            barrier("Panel", (0, 1.25, 0), (0.15, 2.5, 3.0), "Materials/Iron.json")]},
        # Dead until the fuse box has its fuse (its hook switches the lever on).
        {"name": "Lever", "active": False, "layer": INTERACT, "position": [-17.85, 1.2, -0.2], "rotation": [0, 90, 0], "components": [
            {"type": "BoxCollider", "size": [0.3, 0.5, 0.2]},
            {"type": "MeshView", "primitive": "Box", "size": [0.2, 0.4, 0.08], "material": "Materials/Iron.json"},
            {"type": "Lock", "IsLever": True, "OnUnlock": [off("Garage/YardDoor/Panel"), say("The garage door rolls up")]}],
         "children": [{"name": "Handle", "position": [0, 0.15, 0.08], "rotation": [30, 0, 0], "components": [
             {"type": "MeshView", "primitive": "Cylinder", "size": [0.04, 0.25, 0.04], "material": {"color": [0.7, 0.1, 0.08]}}]}]},
        {"name": "LeverDead", "position": [-17.85, 1.2, -0.2], "layer": INTERACT, "components": [
            {"type": "BoxCollider", "size": [0.2, 0.5, 0.3]},
            {"type": "SimpleInteractable", "Hint": "Pull", "OnInteract": [say("The lever will not move: no power")]}]},
        # The way up to the terrace is blocked by junk.
        inst("Junk1", "Crate", (-11, 0, -5.6)), inst("Junk2", "Crate", (-11.2, 0.8, -5.5), rot=(0, 25, 0)),
        inst("Junk3", "Crate", (-12, 0, -5.8), rot=(0, 10, 0)),
        {"name": "BlockedStairs", "layer": INTERACT, "position": [-11.2, 1.0, -5.0], "components": [
            {"type": "BoxCollider", "size": [1.6, 2.0, 0.2]},
            {"type": "SimpleInteractable", "Hint": "Look", "OnInteract": [say("Junk blocks the stairs to the roof")]}]},
        lamp("Lamp", (-14, 2.7, -2.5), color=(0.85, 0.9, 1), intensity=1.0, rng=5.5),
        {"name": "Terrace", "children": [
            {"name": "Helipad", "static": True, "position": [-14, 3.01, -2.5], "components": [
                {"type": "MeshView", "primitive": "Cylinder", "size": [5, 0.02, 5], "material": "Materials/Helipad.json"}]},
            # The helicopter: the rig's animator ("Leave") lifts its Body off; the seat is in the Body.
            heli]},
    ]}


# ---- yard and lake ---------------------------------------------------------------------------

def yard():
    parts = []
    # The ground of the yard around the house (the house's own floors sit on it).
    parts += slab("Ground", -30, 30, -14, 18, 0.0, 0.5, "Grass",
                  [(-10, 10, -7, 7), (-18, -10, -6.5, 1.5)], tile=3)
    parts.append(box("GarageFloor", (-14, -0.1, -2.5), (8, 0.2, 8), mat("Concrete", 8, 8, 2)))
    fence = []
    fence += wall("FenceS", (-30, -14), (30, -14), 0, 1.6, "Stone", [(30, 3.0, 1.6)], tile=1.6)  # the welded gate's gap
    fence += wall("FenceW", (-30, -14), (-30, 18), 0, 1.6, "Stone", tile=1.6)
    fence += wall("FenceE", (30, -14), (30, 18), 0, 1.6, "Stone", tile=1.6)
    fence += wall("FenceNW", (-30, 18), (-15, 18), 0, 1.6, "Stone", tile=1.6)
    fence += wall("FenceNE", (15, 18), (30, 18), 0, 1.6, "Stone", tile=1.6)
    gate = box("WeldedGate", (0, 0.9, -14), (3.0, 1.8, 0.12), "Materials/Iron.json")
    trees = []
    for i, (x, z, s) in enumerate(((-24, 10, 1.2), (-20, -9, 1.0), (18, 12, 1.3), (24, -4, 1.1), (14, -10, 0.9), (-26, 2, 1.0), (25, 9, 1.2))):
        trees.append({"name": "Tree%d" % i, "static": True, "position": [x, 0, z], "layer": STATIC, "components": [
            {"type": "BoxCollider", "size": [0.5, 3, 0.5], "center": [0, 1.5, 0], "navigationStatic": True},
            {"type": "MeshView", "mesh": "Meshes/Tree.obj", "material": "Materials/Tree.json"}], "scale": [s, s, s]})
    shed = [box("ShedWalls", (22, 1.2, -9), (4, 2.4, 4), mat("Boards", 4, 2.4, 1.0)),
            box("ShedRoof", (22, 2.5, -9), (4.4, 0.15, 4.4), mat("Roof", 4.4, 4.4, 1.5), collide=False, static=True)]
    well = {"name": "Well", "layer": STATIC, "position": [12, 0, 11], "components": [
        {"type": "BoxCollider", "size": [1.6, 0.9, 1.6], "center": [0, 0.45, 0], "navigationStatic": True},
        {"type": "MeshView", "mesh": "Meshes/Well.obj", "material": "Materials/Stone.json"}]}
    path = {"name": "Path", "static": True, "position": [0, 0.01, -10.5], "components": [
        {"type": "MeshView", "primitive": "Box", "size": [2, 0.02, 7], "material": mat("Stone", 2, 7, 1.0)}]}
    post = {"name": "LampPost", "static": True, "position": [6, 0, 12], "components": [
        {"type": "MeshView", "primitive": "Cylinder", "size": [0.12, 3, 0.12], "center": [0, 1.5, 0], "material": "Materials/Iron.json"}],
        "children": [lamp("Lamp", (0, 3.1, 0), color=(1, 0.8, 0.5), intensity=1.6, rng=9)]}
    porch = lamp("PorchLamp", (-1.5, 2.7, -7.5), color=(1, 0.75, 0.45), intensity=1.3, rng=7)
    return {"name": "Yard", "children": parts + fence + [gate] + trees + shed + [well, path, post, porch,
                                                                                 empty("KettorYardWaypoints", (0, 0, 0))]}


def lake():
    # Shallow bed west of the boathouse, deep water east (the octopus's).
    # The boathouse stands over deep water: the gate is the only way to its dock.
    bed = [box("ShoreBed", (-9.6, -0.55, 28), (10.8, 0.4, 20), mat("Stone", 10.8, 20, 3)),
           box("DeepBed", (4.8, -3.2, 28), (18, 0.4, 20), mat("Stone", 18, 20, 3), nav=False, static=True),
           box("ShoreN", (0, -1, 38.5), (40, 2, 1), None), box("ShoreW", (-15.5, -1, 28), (1, 2, 20), None),
           box("ShoreE", (15.5, -1, 28), (1, 2, 20), None)]
    water = {"name": "Water", "layer": 2, "position": [0, -1.3, 28], "components": [
        {"type": "BoxCollider", "size": [30, 2.4, 20], "isVolume": True},
        {"type": "ItemRespawnInWater", "RespawnTarget": {"ref": "Lake/DrySpot"}}], "children": [
        {"name": "Surface", "position": [0, 1.15, 0], "components": [
            {"type": "MeshView", "primitive": "Box", "size": [30, 0.02, 20], "material": "Materials/LakeWater.json"}]}]}
    # The boathouse: walls on the shore, a dock on either side of the boat, the chained gate.
    # High walls: a loft runs along the south wall above the gate.
    bx0, bx1, bz0, bz1, BH = -4, 4, 16, 22, 4.8
    walls = wall("BhSouth", (bx0, bz0), (bx1, bz0), 0, BH, "Boards", [(4, 1.4, 2.2)], tile=1.0)
    walls += wall("BhWest", (bx0, bz0), (bx0, bz1), 0, BH, "Boards", tile=1.0)
    walls += wall("BhEast", (bx1, bz0), (bx1, bz1), 0, BH, "Boards", tile=1.0)
    walls += wall("BhNorthW", (bx0, bz1), (-2.2, bz1), 0, BH, "Boards", tile=1.0) + wall("BhNorthE", (2.2, bz1), (bx1, bz1), 0, BH, "Boards", tile=1.0)
    dock = [box("DockW", (-3.1, -0.1, 20), (1.8, 0.2, 4), mat("Boards", 1.8, 4, 1.0)),
            box("DockE", (3.1, -0.1, 20), (1.8, 0.2, 4), mat("Boards", 1.8, 4, 1.0)),
            box("BhRoof", (0, BH + 0.1, 19), (8.6, 0.15, 6.6), mat("Roof", 8.6, 6.6, 1.5), collide=False, static=True)]
    # The boat's route: the wheel, the fuel, the hose and the sluice valve on the dock; the key
    # starts it. The get-in volume is on the west dock beside the hull. Getting in arms the engine
    # volume (its hooks), so nobody need walk into it: it hangs over the dock's edge above head
    # height (2.1 .. 2.7 m), where the checker sees it in reach and no one on the dock touches it.
    bpath = "Lake/Boathouse/Boat"
    comps, seat_cam, route, exit_manager = vehicle_route(bpath, "BoatKey", "The engine will not start",
                                                         (-2.7, 1.25, 0), (1.6, 2.5, 3), (-2.2, 2.65, 0.4), ((0, 0.7, -0.3), (8, 0, 0)),
                                                         engine_size=(0.6, 0.6, 0.6))
    boat = {"name": "Boat", "position": [0, -0.25, 19.6], "components": comps, "children": [
        {"name": "Body", "layer": STATIC, "components": [
            {"type": "BoxCollider", "size": [1.6, 0.8, 3.6], "center": [0, 0.2, 0]},
            {"type": "MeshView", "mesh": "Meshes/Boat.obj", "material": "Materials/BoatPaint.json"}],
         "children": [empty("Seat", (0, 0.6, 0.3), children=[seat_cam])]},
        {"name": "Locks", "components": [exit_manager], "children": [
            # At the stern, in reach from the boathouse floor behind the boat (amidships it is out of
            # arm's reach of either dock).
            lock("WheelMount", (0, 0.8, -1.55), "BoatSteeringWheel", [say("The wheel is on")], size=(0.3, 0.3, 0.2), material="Materials/Iron.json"),
            lock("FuelTank", (-0.5, 0.6, -1.3), "Gasoline", [say("The tank is full")], size=(0.4, 0.3, 0.3), material="Materials/Iron.json"),
            # On the deck (lower, the hull hid it from the hand).
            lock("LeakingHose", (0.5, 0.7, -1.3), "DuctTape", [say("The hose is taped")], size=(0.3, 0.2, 0.3), material="Materials/Iron.json"),
            # The sluice valve on the east dock (where it was: 3.5, 0.8, 21.6 in the lake's frame).
            lock("SluiceValve", (3.5, 1.05, 2.0), "HandWheel", [say("The sluice opens")], size=(0.3, 0.3, 0.3), material="Materials/Iron.json")]}] + route}
    boathouse = {"name": "Boathouse", "children": walls + dock + [
        {"name": "Gate", "position": [0, 0, 16], "children": [
            barrier("Bars", (0, 1.1, 0), (1.4, 2.2, 0.08), "Materials/Iron.json"),
            lock("Chain", (0.3, 1.0, -0.12), "CuttingPlier", [off("Lake/Boathouse/Gate/Bars"), off("Lake/Boathouse/Gate/Chain"),
                                                             say("The chain falls away")], size=(0.5, 0.3, 0.1),
                 material="Materials/Iron.json")]},
        # The boat: the rig's animator ("Leave") drives its Body out through the north opening.
        boat,
        ] + boathouse_loft() + [
        lamp("Lamp", (0, 3.9, 19.2), color=(0.75, 0.85, 1), intensity=1.0, rng=5.5),
        lamp("GateLamp", (1.2, 2.6, 15.6), color=(1, 0.8, 0.5), intensity=1.2, rng=7)]}
    return {"name": "Lake", "children": bed + [water, boathouse, empty("DrySpot", (-6, 0.5, 15)), octopus()]}


LOFT_TOP = 2.45   # m: the boathouse loft's floor, over the gate (whose opening is 2.2 m high)


def boathouse_loft():
    """The boathouse's loft along the south wall (x -3.9..3.9, z 16.1..17.6), its ladder through a
    hatch at the west end (L up and down; a NavLink like the attic's), the boat ramp at the east end
    and the high switch that lowers it. The ramp is a gangway hoisted up under the roof; a shot
    into the switch (a SimpleTrigger: any projectile) lets it down onto the east dock, a second way
    between the loft and the docks. Nothing of the boat's route needs it."""
    y, z0, z1 = LOFT_TOP, 16.1, 17.6
    hole = (-3.9, -2.9, 16.3, 17.4)
    floor = slab("Loft", -3.9, 3.9, z0, z1, y, 0.15, "Boards", [hole], tile=1.0)
    beams = [box("LoftBeam%d" % i, (x, y / 2 - 0.08, 17.5), (0.14, y - 0.15, 0.14), "Materials/Wood.json") for i, x in enumerate((-1.6, 1.6))]
    # A rail along the loft's edge, open at the hatch and at the ramp.
    rail = [box("LoftRail", (0.05, y + 0.5, 17.55), (5.9, 0.06, 0.06), "Materials/Wood.json", nav=False),
            box("LoftRailPosts", (0.05, y + 0.25, 17.55), (5.9, 0.5, 0.04), None, nav=False)]
    bh = "Lake/Boathouse"
    ladder_foot = empty("LoftLadder", (-3.4, 0, 16.85), layer=2, components=[
        {"type": "NavLink", "end": {"ref": bh + "/LoftHatch"}},
        {"type": "MeshView", "primitive": "Box", "size": [0.08, y + 1.0, 0.5], "center": [-0.42, (y + 1.0) / 2, 0],
         "material": "Materials/Wood.json"}] + ladder(bh + "/LoftHatch/Arrival", 10, 90, (1.0, 2, 1.0)),
        children=[empty("Foot", (0.6, 1.4, 0))])
    hatch_top = empty("LoftHatch", (-2.4, y, 16.85), layer=2, components=ladder(bh + "/LoftLadder/Foot", 10, 90, (1.0, 2, 1.0)),
                      children=[empty("Arrival", (0.1, 1.4, 0))])
    # The ramp hangs from its hinge at the loft's edge, tilted up under the roof; lowered, it runs
    # down at 34 degrees to the east dock's north end (the sluice valve stays clear beyond its foot,
    # the dock's west half clear beside it).
    length = round(((y ** 2) + 3.6 ** 2) ** 0.5, 3)
    down = round(math.degrees(math.atan2(y, 3.6)), 2)
    stowed = -25.0
    write("clips/RampLower.json", {"length": 2.4, "relative": True, "tracks": {"": {"rotation": [
        [0, [0, 0, 0]], [0.4, [3, 0, 0]], [1.4, [round((down - stowed) * 0.55, 2), 0, 0]], [2.1, [round(down - stowed + 1.5, 2), 0, 0]],
        [2.4, [round(down - stowed, 2), 0, 0]]]}}})
    ramp = {"name": "BoatRamp", "position": [3.475, y, z1], "rotation": [stowed, 0, 0], "components": [
        {"type": "Animator", "controller": {"parameters": [{"name": "Lower", "type": "trigger"}],
                                            "states": [{"name": "Raised"}, {"name": "Lowered", "clip": "clips/RampLower.json"}],
                                            "transitions": [{"from": "Raised", "to": "Lowered", "conditions": [{"param": "Lower"}]}]}}],
        "children": [
            {"name": "Plank", "layer": STATIC, "position": [0, -0.04, length / 2], "components": [
                {"type": "BoxCollider", "size": [0.85, 0.08, length]},
                {"type": "MeshView", "primitive": "Box", "size": [0.85, 0.08, length], "material": mat("Boards", 0.85, length, 0.8)}],
             "children": [{"name": "Cleat%d" % i, "position": r((0, 0.045, -length / 2 + 0.4 + 0.45 * i)), "components": [
                 {"type": "MeshView", "primitive": "Box", "size": [0.8, 0.02, 0.05], "material": "Materials/Wood.json"}]}
                 for i in range(9)]},
            # The chains it hangs from, there while it is up.
            {"name": "Chains", "position": [0, 0, length - 0.1], "children": [
                {"name": "Chain%d" % i, "position": [x, 0.35, 0], "components": [
                    {"type": "MeshView", "primitive": "Box", "size": [0.03, 0.7, 0.03], "material": "Materials/Iron.json"}]}
                for i, x in enumerate((-0.38, 0.38))]}]}
    # A bar across the loft's edge where the hoisted ramp hangs: nobody walks out onto it.
    ramp_bar = box("RampBar", (3.475, y + 0.5, z1 - 0.05), (0.85, 1.0, 0.06), None, nav=False)
    ramp_bar["components"].append({"type": "MeshView", "primitive": "Box", "size": [0.85, 0.06, 0.06],
                                   "center": [0, 0.45, 0], "material": "Materials/Iron.json"})
    lowered = [{"target": bh + "/BoatRamp", "component": "Animator", "method": "SetTrigger", "arg": "Lower"},
               {"target": bh + "/BoatRamp/Chains", "method": "SetActivated", "arg": False},
               off(bh + "/RampBar"), off(bh + "/RampSwitch/Target"), off(bh + "/RampSwitch/RedLamp"), on(bh + "/RampSwitch/GreenLamp"),
               say("The boat ramp comes down")]
    # The switch: high on the east wall above the dock, out of reach; a shot from the loft hits it.
    switch = {"name": "RampSwitch", "position": [3.86, 3.35, 18.25], "rotation": [0, -90, 0], "components": [
        {"type": "MeshView", "primitive": "Box", "size": [0.3, 0.4, 0.06], "material": "Materials/Iron.json"}], "children": [
        {"name": "Target", "layer": 2, "components": [
            {"type": "BoxCollider", "isVolume": True, "size": [0.7, 0.8, 0.7]},
            {"type": "SimpleTrigger", "OnButtonHit": lowered}]},
        {"name": "RedLamp", "position": [0, 0.08, 0.04], "components": [
            {"type": "MeshView", "primitive": "Sphere", "size": [0.09, 0.09, 0.05], "material": {"color": [0.9, 0.1, 0.05], "emission": [0.9, 0.08, 0.02]}}]},
        {"name": "GreenLamp", "active": False, "position": [0, -0.08, 0.04], "components": [
            {"type": "MeshView", "primitive": "Sphere", "size": [0.09, 0.09, 0.05], "material": {"color": [0.1, 0.9, 0.2], "emission": [0.05, 0.9, 0.15]}}]},
        {"name": "Arrow", "position": [0, -0.32, 0.02], "components": [
            {"type": "MeshView", "primitive": "Box", "size": [0.05, 0.2, 0.02], "material": {"color": [0.9, 0.8, 0.1], "emission": [0.2, 0.18, 0.02]}}]}]}
    # The security room's monitor shows this camera: high in the north-west corner, over the boat,
    # the loft, the gate and the ramp.
    cam = {"name": "SecurityCam", "active": False, "position": [-3.6, 4.3, 21.6], "rotation": [24, 136, 0], "components": [
        {"type": "Camera", "fieldOfView": 80, "nearPlane": 0.05, "farPlane": 45}]}
    housing = {"name": "CameraHousing", "position": [-3.7, 4.45, 21.7], "rotation": [24, 136, 0], "components": [
        {"type": "MeshView", "primitive": "Box", "size": [0.16, 0.14, 0.3], "center": [0, 0, -0.1], "material": "Materials/Iron.json"}]}
    return floor + beams + rail + [ladder_foot, hatch_top, ramp, ramp_bar, switch, cam, housing]


def octopus():
    """The deep water east of the boathouse (and north of it): wading in, the player is seized by
    the octopus (its camera shows it) and the next day starts on dry land."""
    seize = lambda name: {"name": name, "layer": 2, "components": [
        {"type": "BoxCollider", "isVolume": True, "size": [10.8, 2.4, 22], "center": [0, 0, 0]},
        {"type": "VellTrigger", "OnEnter": [
            {"target": "Lake/OctopusLair/Octopus", "component": "OctopusDeath", "method": "PlayerGot"},
            {"target": "PlayerSpawn/Player", "method": "SetActivated", "arg": False},
            {"target": "Lake/OctopusLair/Octopus/OctopusCam", "method": "SetActivated", "arg": True}]}]}
    east = seize("DeepEast")
    east["position"] = [9.8 - 10, -1.6 + 2, 27 - 30]
    north = seize("DeepNorth")
    north["position"] = [0 - 10, -1.6 + 2, 30.3 - 30]
    north["components"][0]["size"] = [8.4, 2.4, 15.4]
    return {"name": "OctopusLair", "position": [10, -2, 30], "children": [
        east, north,
        {"name": "Octopus", "position": [0, -0.6, 0], "components": [
            {"type": "MeshView", "primitive": "Sphere", "size": [1.6, 1.0, 1.6], "material": {"color": [0.45, 0.1, 0.35]}},
            {"type": "OctopusDeath"}], "children": [
            {"name": "OctopusCam", "active": False, "position": [0, 3, 5], "rotation": [25, 180, 0],
             "components": [{"type": "Camera", "fieldOfView": 60}]}]}]}


# ---- items and their layouts -----------------------------------------------------------------

# The look of each item kind: a primitive or a mesh, its size and its material.
KINDS = {
    "BoatKey": ("Box", (0.06, 0.02, 0.16), {"color": [0.2, 0.45, 0.9], "emission": [0.02, 0.05, 0.1]}),
    "BoatSteeringWheel": ("Cylinder", (0.4, 0.04, 0.4), "Materials/DarkWood.json"),
    "CrowBar": ("Box", (0.05, 0.05, 0.6), {"color": [0.5, 0.12, 0.1]}),
    "CuttingPlier": ("Box", (0.1, 0.03, 0.35), {"color": [0.8, 0.15, 0.1]}),
    "DoorHandle": ("Box", (0.05, 0.05, 0.2), "Materials/Brass.json"),
    "DuctTape": ("Cylinder", (0.14, 0.06, 0.14), {"color": [0.6, 0.6, 0.62]}),
    "Fuse": ("Cylinder", (0.08, 0.06, 0.08), {"color": [0.8, 0.75, 0.7], "emission": [0.05, 0.0, 0.0]}),
    "Gasoline": ("Box", (0.25, 0.35, 0.15), {"color": [0.75, 0.1, 0.05]}),
    "HandWheel": ("Cylinder", (0.3, 0.02, 0.3), {"color": [0.55, 0.55, 0.6]}),
    "HelicopterKey": ("Box", (0.06, 0.02, 0.16), {"color": [0.9, 0.85, 0.2], "emission": [0.08, 0.07, 0.0]}),
    "HelicopterManual": ("Box", (0.22, 0.04, 0.3), {"color": [0.2, 0.3, 0.75]}),
    "PadlockKey": ("Box", (0.08, 0.03, 0.22), "Materials/Brass.json"),
    "APieceOfPicture": ("Box", (0.2, 0.01, 0.25), "Materials/Painting.json"),
    "PieceOfPicture": ("Box", (0.22, 0.01, 0.2), "Materials/Painting.json"),
    "PieceOfAPicture": ("Box", (0.18, 0.01, 0.24), "Materials/Painting.json"),
    "SafeKey": ("Box", (0.05, 0.02, 0.14), {"color": [0.7, 0.7, 0.75], "emission": [0.04, 0.04, 0.05]}),
    "SecurityKey": ("Box", (0.09, 0.005, 0.06), {"color": [0.9, 0.9, 0.9], "emission": [0.1, 0.1, 0.1]}),
    "Shotgun": ("Box", (0.08, 0.12, 0.9), "Materials/DarkWood.json"),
    "SparkPlug": ("Cylinder", (0.04, 0.1, 0.04), {"color": [0.85, 0.85, 0.8]}),
    "SpecialKey": ("Box", (0.07, 0.02, 0.2), {"color": [0.8, 0.2, 0.8], "emission": [0.1, 0.02, 0.1]}),
    "StunGun": ("Box", (0.1, 0.12, 0.25), {"color": [0.9, 0.78, 0.1], "emission": [0.04, 0.03, 0.0]}),
    "WeaponKey": ("Box", (0.06, 0.02, 0.15), {"color": [0.3, 0.8, 0.3], "emission": [0.02, 0.06, 0.02]}),
    "Wrench": ("Box", (0.06, 0.03, 0.3), {"color": [0.65, 0.65, 0.7]}),
}
WEAPONS = {"Shotgun": 2, "StunGun": 2}
REUSABLE = {"CrowBar", "Wrench"}  # UnlockOnlyOnce false: they stay in the hand

# Where items may lie: a name and a world position (on a floor, a counter, a shelf's foot).
# "Safe", "Cabinet" and "Compartment" are inside the locked containers.
SPOTS = {
    # ground floor
    "KitchenFloor": (-8.0, 0.1, 2.0), "KitchenCounter": (-8.6, 0.95, 6.5), "DiningFloor": (-2.8, 0.1, 1.2),
    "DiningShelf": (-1.5, 0.1, 6.2), "LivingSofa": (7.0, 0.1, 5.6), "LivingFloor": (3.0, 0.1, 1.5),
    "LivingShelf": (9.1, 0.1, 2.0), "PantryShelf": (-9.0, 0.1, -3.2), "PantryFloor": (-6.5, 0.1, -5.5),
    "HallFloor": (1.0, 0.1, -2.0), "HallShelf": (2.2, 0.1, -6.2), "StudyDesk": (4.2, 0.1, -5.0),
    "StudyFloor": (5.6, 0.1, -1.0), "BathFloor": (7.8, 0.1, -3.0),
    # upper floor
    "BedroomFloor": (-6.2, 3.1, -3.3), "BedroomTable": (-8.4, 3.1, -3.7), "UpperBathFloor": (-7.0, 3.1, 4.0),
    "CorridorEast": (8.8, 3.1, -6.0), "CorridorWest": (-8.8, 3.1, -5.5), "ChildFloor": (-1.0, 3.1, 3.0),
    "ChildShelf": (-1.5, 3.1, 6.0), "MasterFloor": (5.0, 3.1, 2.5), "MasterWardrobe": (8.6, 3.1, -1.5),
    # basement
    "FuseRoomFloor": (-6.5, -2.9, 3.5), "BasementCorridor": (-1.5, -2.9, 3.5), "StorageFloor": (1.8, -2.9, 0.2),
    "SecurityFloor": (1.5, -2.9, 3.8),
    # attic, garage, terrace, yard, boathouse
    "AtticFloor": (-3.0, 6.1, 0.5), "AtticShelf": (1.0, 6.1, 5.0), "GarageBench": (-11.5, 0.1, 0.6),
    "GarageFloor": (-16.5, 0.1, -5.5), "Terrace": (-11.2, 3.1, 0.5), "YardShed": (19.3, 0.1, -9.0),
    "YardWell": (12.0, 0.1, 9.5), "YardBack": (-22.0, 0.1, 14.0), "YardSouth": (-8.0, 0.1, -10.0),
    "DockWest": (-3.1, 0.1, 21.0), "DockEast": (3.1, 0.1, 19.0),
    # the locked containers
    "Safe": (3.95, 3.12, 5.5), "Cabinet": (4.1, -2.7, 3.5), "Compartment": (2.5, -2.9, 1.5),
}
CONTAINERS = {"Safe": "House/Upper/MasterBedroom/Safe/Inside", "Cabinet": "House/Basement/SecurityRoom/WeaponCabinet/Inside",
              "Compartment": "House/Basement/Storage/TornPainting/Compartment"}

# Which spot holds which item, per layout. The crowbar starts in the house (it opens the cellar and
# the pantry window); each route has an item on every floor.
# Every layout's stun gun and a dart lie upstairs, a few steps from the start room, so a player can
# arm before going down to where both enemies walk.
LAYOUTS = [
    {"CrowBar": "BedroomTable", "DoorHandle": "DiningShelf", "Fuse": "GarageBench", "CuttingPlier": "StorageFloor",
     "PadlockKey": "StudyDesk", "SecurityKey": "AtticFloor", "WeaponKey": "YardShed", "APieceOfPicture": "ChildShelf",
     "PieceOfPicture": "FuseRoomFloor", "PieceOfAPicture": "BathFloor", "SpecialKey": "Compartment", "SafeKey": "DockWest",
     "HelicopterManual": "LivingShelf", "SparkPlug": "AtticShelf", "Wrench": "BasementCorridor", "HelicopterKey": "Safe",
     "BoatSteeringWheel": "MasterFloor", "Gasoline": "GarageFloor", "DuctTape": "PantryShelf", "HandWheel": "SecurityFloor",
     "BoatKey": "Terrace", "Shotgun": "Cabinet", "StunGun": "UpperBathFloor"},
    {"CrowBar": "KitchenCounter", "DoorHandle": "UpperBathFloor", "Fuse": "YardWell", "CuttingPlier": "ChildFloor",
     "PadlockKey": "StorageFloor", "SecurityKey": "DockEast", "WeaponKey": "AtticShelf", "APieceOfPicture": "GarageFloor",
     "PieceOfPicture": "CorridorEast", "PieceOfAPicture": "HallFloor", "SpecialKey": "Compartment", "SafeKey": "SecurityFloor",
     "HelicopterManual": "AtticFloor", "SparkPlug": "PantryFloor", "Wrench": "MasterWardrobe", "HelicopterKey": "Safe",
     "BoatSteeringWheel": "FuseRoomFloor", "Gasoline": "YardBack", "DuctTape": "BedroomFloor", "HandWheel": "LivingFloor",
     "BoatKey": "SecurityFloor", "Shotgun": "Cabinet", "StunGun": "BedroomTable"},
    {"CrowBar": "CorridorWest", "DoorHandle": "PantryShelf", "Fuse": "FuseRoomFloor", "CuttingPlier": "GarageBench",
     "PadlockKey": "YardSouth", "SecurityKey": "ChildShelf", "WeaponKey": "DockWest", "APieceOfPicture": "AtticFloor",
     "PieceOfPicture": "LivingSofa", "PieceOfAPicture": "SecurityFloor", "SpecialKey": "Compartment", "SafeKey": "YardShed",
     "HelicopterManual": "BasementCorridor", "SparkPlug": "KitchenFloor", "Wrench": "UpperBathFloor", "HelicopterKey": "Safe",
     "BoatSteeringWheel": "AtticShelf", "Gasoline": "StorageFloor", "DuctTape": "DiningFloor", "HandWheel": "MasterFloor",
     "BoatKey": "DockEast", "Shotgun": "Cabinet", "StunGun": "BedroomFloor"},
]
# Two shotgun shells and three stun darts per layout (none in Zorva's bathroom, where she starts).
AMMO = [
    [("Shotgun", "LivingFloor"), ("Shotgun", "PantryFloor"), ("StunGun", "BedroomFloor"), ("StunGun", "ChildFloor"), ("StunGun", "FuseRoomFloor")],
    [("Shotgun", "KitchenFloor"), ("Shotgun", "BathFloor"), ("StunGun", "CorridorWest"), ("StunGun", "DiningFloor"), ("StunGun", "BasementCorridor")],
    [("Shotgun", "StudyDesk"), ("Shotgun", "CorridorEast"), ("StunGun", "CorridorWest"), ("StunGun", "KitchenCounter"), ("StunGun", "StorageFloor")],
]
# Coin bags: three per coin layout (the Coin component goes on these spots).
# (Layout 0's first bag stood on the kitchen floor, in the way from the garage door to the
# pantry door, where an open leaf left no room round it: it is by the dining room's shelves.)
COIN_SPOTS = [["DiningShelf", "MasterFloor", "StorageFloor"], ["LivingSofa", "ChildFloor", "YardShed"],
              ["PantryFloor", "AtticFloor", "DockEast"], ["StudyFloor", "UpperBathFloor", "GarageFloor"]]


def item_object(kind, layout, pos):
    prim, size, material = KINDS[kind]
    item = {"type": "Item", "combination": layout, "itemtype": kind, "GroundHitClip": "Audio/GroundHit.wav"}
    if kind in REUSABLE:
        item["UnlockOnlyOnce"] = False
    if kind in WEAPONS:
        item["IsWeapon"] = True
        item["MaxAmo"] = WEAPONS[kind]
    o = {"name": kind, "layer": INTERACT, "position": r(pos), "components": [
        {"type": "PhysicsBody", "mass": 1},
        {"type": "MeshView", "primitive": prim, "size": r(size), "material": material},
        {"type": "BoxCollider", "size": r([max(0.12, s) for s in size])},
        {"type": "BoxCollider", "size": r([max(0.3, s + 0.1) for s in size]), "isVolume": True},
        {"type": "AudioSource", "playOnActivate": False, "spatial": True}, item]}
    if kind in WEAPONS:
        o["children"] = [{"name": "Loaded", "active": False, "position": [0, 0.06, 0.1]}]
    return o


def ammo_object(weapon, layout, index, pos):
    look = ("Capsule", (0.03, 0.05, 0.03), {"color": [1, 0.45, 0.1], "emission": [0.1, 0.04, 0.0]}) if weapon == "StunGun" else \
        ("Cylinder", (0.04, 0.08, 0.04), {"color": [0.8, 0.1, 0.05]})
    return {"name": ("Dart" if weapon == "StunGun" else "Shell") + str(index), "layer": INTERACT, "position": r(pos), "components": [
        {"type": "PhysicsBody", "mass": 0.1},
        {"type": "MeshView", "primitive": look[0], "size": r(look[1]), "material": look[2]},
        {"type": "BoxCollider", "size": [0.08, 0.08, 0.2]},
        {"type": "Bullet", "combination": layout, "WeaponType": weapon, "BulletForce": 125}]}


def coin_bag(name, layout, pos, yaw):
    """A bag of coins of one coin layout (CoinManager keeps only the drawn layout's bags)."""
    x, y, z = pos
    return {"name": name, "layer": INTERACT, "position": r((x + 0.35, y - 0.1, z - 0.35)), "rotation": [0, yaw % 360, 0], "components": [
        {"type": "BoxCollider", "size": [0.36, 0.4, 0.36], "center": [0, 0.2, 0]},
        {"type": "MeshView", "mesh": "Meshes/CoinBag.obj",
         "material": {"color": [0.95, 0.85, 0.7], "mainTexture": "Textures/Burlap.png", "mainTextureScale": [3, 2]}},
        {"type": "Coin", "combination": layout}], "children": [
        {"name": "Gold", "position": [0.12, 0.003, -0.16], "components": [
            {"type": "MeshView", "primitive": "Cylinder", "size": [0.06, 0.006, 0.06],
             "material": {"color": [1, 0.8, 0.25], "emission": [0.25, 0.18, 0.02]}}]}]}


def items():
    assert all(set(l) == set(KINDS) for l in LAYOUTS), "every layout places every item kind"
    loose, contained = [], {p: [] for p in CONTAINERS.values()}
    for k, layout in enumerate(LAYOUTS):
        group = {"name": "Layout%d" % k, "children": []}
        for n, kind in enumerate(sorted(layout, key=list(KINDS).index)):
            spot = layout[kind]
            x, y, z = SPOTS[spot]
            # Items sharing a spot across layouts sit a little apart.
            pos = (x + 0.15 * (n % 3 - 1), y, z + 0.12 * k)
            if spot in CONTAINERS:
                contained[CONTAINERS[spot]].append((k, kind))
                continue
            group["children"].append(item_object(kind, k, pos))
        seen = {}
        for weapon, spot in AMMO[k]:
            seen[weapon] = seen.get(weapon, 0) + 1
            x, y, z = SPOTS[spot]
            group["children"].append(ammo_object(weapon, k, seen[weapon], (x - 0.3, y, z - 0.3 - 0.1 * seen[weapon])))
        loose.append(group)
    coins = {"name": "CoinBags", "children": [
        {"name": "Layout%d" % k, "children": [coin_bag("Bag%d" % (i + 1), k, SPOTS[s], 40 * k + 25 * i) for i, s in enumerate(spots)]}
        for k, spots in enumerate(COIN_SPOTS)]}
    return {"name": "Items", "children": loose}, contained, coins


def place_contained(tree, contained):
    """Puts the items of the locked containers into the containers' Inside objects."""
    def walk(o, path):
        p = path + "/" + o["name"] if path else o["name"]
        if p in contained:
            o.setdefault("children", [])
            for k, kind in contained[p]:
                it = item_object(kind, k, (0, 0, 0.05 * k))
                o["children"].append(it)
        for c in o.get("children", []):
            walk(c, p)
    walk(tree, "")


# ---- the scene -------------------------------------------------------------------------------

def hand_models():
    out = []
    for kind, (prim, size, material) in KINDS.items():
        o = {"name": kind, "active": False, "components": [{"type": "MeshView", "primitive": prim, "size": r(size), "material": material}]}
        if kind in WEAPONS:
            o["children"] = [{"name": "Muzzle", "active": False, "position": r((0, 0.06, size[2]))}]
        out.append(o)
    return out


# The rooms' view points: name, eye, pitch (down) and yaw (0 looks north, 90 east), in degrees.
ROOM_VIEWS = [
    # ground floor (eye 1.65 m over the floor)
    ("Hall", (2.4, 1.65, -0.6), 8, -124), ("Stairs", (1.0, 1.65, -0.5), 10, -97), ("Kitchen", (-4.4, 1.65, 3.5), 8, -100),
    ("Dining", (0.6, 1.65, 0.5), 8, -35), ("Living", (1.6, 1.65, 0.5), 8, 52), ("Pantry", (-5.5, 1.65, -0.5), 8, -145),
    ("Study", (3.5, 1.65, -0.5), 8, 155), ("Bath", (7.0, 1.65, -0.5), 8, 155),
    # upper floor
    ("Bedroom", (-5.6, 4.65, -4.0), 8, -39), ("UpperBath", (-5.5, 4.65, 2.0), 8, -42), ("ChildRoom", (0.5, 4.65, -4.0), 8, -15),
    ("MasterBedroom", (3.5, 4.65, -4.0), 8, 30), ("CorridorWest", (2.0, 4.65, -5.75), 6, -90), ("CorridorEast", (-3.0, 4.65, -5.75), 6, 90),
    ("StairsTop", (-1.6, 4.65, -6.6), 26, -58),
    # basement
    ("BasementCorridor", (-0.5, -1.35, -0.5), 8, -42), ("FuseRoom", (-5.5, -1.35, -0.5), 8, -24),
    ("SecurityRoom", (0.5, -1.35, 2.4), 8, 60), ("Storage", (0.5, -1.35, 1.6), 8, 120),
    # under the roof and beside the house
    ("Attic", (8.6, 7.2, -2.0), 8, -80), ("Garage", (-10.6, 1.65, 1.0), 8, -135),
]


def game_scene():
    player = {
        "name": "PlayerSpawn", "position": [-7.5, 4.4, -2.5], "children": [{
            "name": "Player", "layer": 3, "components": [
                {"type": "CharacterMover", "speed": 3, "radius": 0.4, "height": 1.5, "center": [0, -0.65, 0]},
                {"type": "Player", "RayLength": 2, "CamPos": {"ref": "PlayerSpawn/Player/CameraControl/CamPos"}, "layerMask": 768,
                 "InteractBtn": {"ref": "Canvas/TouchControls/InteractBtn"}, "JoystickBtn": {"ref": "Canvas/TouchControls/JoystickBtn"},
                 "Handitem": {"ref": "PlayerSpawn/Player/CameraControl/CamPos/Hand"}, "StandingSprite": "UI/Standing.png",
                 "CrouchingSprite": "UI/Crouching.png", "LerpSpeed": 2, "AttackedCamera": {"ref": "AttackCamera"}}],
            "children": [{"name": "CameraControl", "components": [{"type": "CameraController"}], "children": [{
                "name": "CamPos", "components": [{"type": "Camera", "fieldOfView": 60, "nearPlane": 0.05, "farPlane": 45}],
                "children": [{"name": "Hand", "position": [0.3, -0.3, 0.6], "children": hand_models()}]}]}]}]}
    gm = {"name": "GameManager", "components": [
        {"type": "AudioSource", "playOnActivate": False},
        {"type": "GameManager", "InteractionImage": {"ref": "Canvas/HUD/InteractionImage"},
         "DescriptionText": {"ref": "Canvas/HUD/DescriptionText"}, "player": {"ref": "PlayerSpawn/Player"},
         "CrouchBtn": {"ref": "Canvas/TouchControls/CrouchBtn"}, "DropBtn": {"ref": "Canvas/TouchControls/DropBtn"},
         "ShootBtn": {"ref": "Canvas/TouchControls/ShootBtn"}, "StartEngineBtn": {"ref": "Canvas/TouchControls/StartEngineBtn"},
         "GetInBtn": {"ref": "Canvas/TouchControls/GetInBtn"}, "GetOutBtn": {"ref": "Canvas/TouchControls/GetOutBtn"},
         "LadderBtn": {"ref": "Canvas/TouchControls/LadderBtn"}, "HelicopterIcon": {"ref": "Canvas/HUD/HelicopterIcon"},
         "TouchControlsPanel": {"ref": "Canvas/TouchControls"}, "AmbientMusicAS": {"ref": "AmbientMusic"},
         "ItemPickup": "Audio/ItemPickup.wav", "ShotgunSFX": "Audio/ShotgunShot.wav", "StunGunSFX": "Audio/StunGunShot.wav",
         "enemies": []}]}
    # The enemies' rounds, in world positions: Zorva the ground floor and the basement, Kettor the
    # upper floor, the stairs and the yard (out there once a way out is open; till then he waits
    # in the hall by the nailed front door). No waypoint by the bedroom door, on the stairs or at
    # their foot: a player who listens and looks can slip past between two of them. Kettor's first
    # stop is in his own room, so the first walk of a day keeps him there.
    # Zorva has no stop in the study (a dead end off the hall) and two in the basement: her round
    # crosses the hall only on the way down there.
    zorva, kettor = ZORVA_SPAWN, KETTOR_SPAWN
    zorva_round = [(8, 0, 5), (-7, 0, -1.5), (-7, 0, 3), (-3, 0, 1.5), (3, 0, 5.5), (8.5, 0, -2),
                   (-6.5, -3, 3.5), (2, -3, 0.5)]
    kettor_round = [(-7, 6, 4), (0, 6, -4), (7, 6, 3), (-2, 6, 1.5), (8, 6, -4.5), (3, 6, 4.5)]

    # Enemies/NAME stands on the spawn (an enemy respawns at its parent's origin) and holds the
    # round and the figure; the camera target looks back at the face (up at tall Zorva, down at
    # stooping Kettor).
    cams = {"Zorva": ([0, 1.5, 1.25], [-22, 180, 0]), "Kettor": ([0, 1.45, 1.75], [12, 180, 0])}

    def rounds(name, spawn, points, tag):
        return {"name": name, "position": list(spawn), "children": [empty("Waypoints", (0, 0, 0), children=[
            empty("%s%d" % (tag, i + 1), tuple(p[k] - spawn[k] for k in range(3))) for i, p in enumerate(points)]),
            dict(enemy_figure(name, "Enemies/%s/%s" % (name, name), cams[name]), rotation=[0, facings[name], 0])]}
    facings = {"Zorva": ZORVA_FACING, "Kettor": KETTOR_FACING}
    enemies = {"name": "Enemies", "children": [rounds("Zorva", zorva, zorva_round, "Z"), rounds("Kettor", kettor, kettor_round, "K")]}
    gm["components"][1]["enemies"] = [{"ref": "Enemies/Zorva/Zorva"}, {"ref": "Enemies/Kettor/Kettor"}]
    # Cameras placed for the screenshots (switched on one at a time by --camera).
    views = {"name": "ViewPoints", "children": [
        {"name": n, "active": False, "position": r(p), "rotation": r(rot), "components": [{"type": "Camera", "fieldOfView": 70}]}
        for n, p, rot in [("GroundFloor", (8.6, 1.7, 6.2), (12, -130, 0)), ("UpperFloor", (-3.2, 4.7, -5.8), (10, 90, 0)),
                          ("Basement", (-4.6, -1.4, 4.6), (10, 140, 0)), ("Attic", (8.6, 7.2, -2.0), (8, -80, 0)),
                          ("Yard", (26, 5, -12), (18, -52, 0)), ("Lake", (-9, 2.6, 11.5), (9, 45, 0)),
                          ("Terrace", (-21, 7.5, 5.5), (22, 140, 0)), ("Hall", (2.2, 1.8, -3.2), (15, -100, 0)),
                          # Each enemy: Zorva at her spawn in the bathroom (they idle there for their first 10 s),
                          # Kettor on his way west along the corridor under its lamp.
                          ("Zorva", (7.6, 1.75, -1.4), (12, 180, 0)), ("Kettor", (-3.6, 4.75, -5.75), (8, 90, 0)),
                          # The boathouse from its west dock: the loft over the gate, its ladder, the hoisted ramp
                          # and the switch high on the east wall.
                          ("Boathouse", (-3.3, 1.75, 21.55), (-4, 136, 0))]] + [
        # The views from inside two hiding places (where the player's own camera sits in them).
        {"name": n, "active": False, "position": r(p), "rotation": r(rot),
         "components": [{"type": "Camera", "fieldOfView": 60, "nearPlane": 0.05, "farPlane": 45}]}
        for n, p, rot in [("InsideWardrobe", (9.48, 4.5, 0.0), (0, -90, 0)), ("UnderBed", (6.92, 3.13, 5.7), (0, 90, 0))]] + [
        # One view a room, from a doorway or a corner at eye height across the room, as a player who
        # walks in first sees it (scripts/room_brightness.py shoots them all).
        {"name": "Room" + n, "active": False, "position": r(p), "rotation": r((pitch, yaw, 0)), "components": [{"type": "Camera", "fieldOfView": 70}]}
        for n, p, pitch, yaw in ROOM_VIEWS]}
    lights = {"name": "Lights", "children": [
        {"name": "Moon", "rotation": [38, -150, 0], "components": [
            {"type": "Light", "lightType": "Directional", "color": [0.45, 0.55, 0.85], "intensity": 0.6}]}]}
    house = {"name": "House", "children": []}  # filled by the parts
    scene = {
        "settings": {"ambientLight": [0.17, 0.18, 0.24], "fog": False, "fogColor": [0.035, 0.04, 0.055], "fogDensity": 0.09},
        "include": ["parts/CoreUI.json", "parts/CoinUI.json", "parts/DoorTemplate.json", "parts/Rigs.json", "parts/house/Templates.json", "parts/house/House.json",
                    "parts/house/Garage.json", "parts/house/Yard.json", "parts/house/Lake.json", "parts/house/Items.json"],
        "objects": [player, {"name": "AttackCamera", "active": False, "components": [{"type": "Camera", "fieldOfView": 50}]},
                    {"name": "AmbientMusic", "components": [{"type": "AudioSource", "clip": "Audio/AmbientMusic.wav", "loop": True,
                                                             "playOnActivate": False, "volume": 0.6}]},
                    gm, enemies, lights, views,
                    {"name": "CoinManager", "components": [{"type": "CoinManager", "coins": [
                        {"ref": "CoinBags/Layout%d/Bag%d" % (k, i)} for k in range(len(COIN_SPOTS)) for i in range(1, 4)],
                        "CoinPanelGetter": {"ref": "CoinCanvas/CoinPanel"}}]},
                    monitor_canvas(),
                    # The play settings: dark mode, music and the difficulty applied to the enemies.
                    {"name": "GameSettings", "components": [{"type": "GameSettings", "speedFactor": 1.5,
                                                             "MusicToggle": {"ref": "Canvas/PausePanel/MusicToggle"}}]}]}
    return scene


def monitor_canvas():
    """The overlay over the security camera's picture: its name, a red REC and the way
    back (a button, Escape); drawn over the game's canvas, it keeps the pause button covered."""
    def rect(lo, hi, place, size, pivot=(0.5, 0.5)):
        return {"type": "LayoutRect", "anchorLow": list(lo), "anchorHigh": list(hi), "pivot": list(pivot), "placement": list(place),
                "sizeExtra": list(size)}
    back = [{"target": "House/Basement/SecurityRoom/Monitor", "component": "CameraMonitor", "method": "StopWatching"}]
    return {"name": "MonitorCanvas", "components": [
        {"type": "WidgetRoot", "layerOrder": 3},
        {"type": "KeyShortcut", "key": 27, "target": {"ref": "MonitorCanvas/MonitorPanel/BackBtn"}}], "children": [
        {"name": "MonitorPanel", "active": False, "components": [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                                                 {"type": "Image", "color": [0.05, 0.2, 0.1, 0.12]}], "children": [
            {"name": "Label", "components": [rect((0, 1), (0, 1), (40, -40), (520, 50), (0, 1)),
                                             {"type": "Text", "text": "CAM 2  BOATHOUSE", "fontSize": 30, "alignment": "MiddleLeft",
                                              "color": [0.85, 1, 0.9, 1]}]},
            {"name": "Rec", "components": [rect((0, 1), (0, 1), (40, -95), (200, 44), (0, 1)),
                                           {"type": "Text", "text": "REC", "fontSize": 28, "alignment": "MiddleLeft", "color": [1, 0.2, 0.15, 1]}]},
            {"name": "BackBtn", "components": [rect((0.5, 0), (0.5, 0), (0, 60), (260, 64)),
                                               {"type": "Image", "color": [0, 0, 0, 0.6]},
                                               {"type": "Button", "clicked": back}], "children": [
                {"name": "Text", "components": [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                                {"type": "Text", "text": "E / Esc  Back", "fontSize": 26, "alignment": "MiddleCenter",
                                                 "color": [1, 1, 1, 1]}]}]}]}]}


def write(rel, doc):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    floors = {"Ground": ground(), "Upper": upper(), "Basement": basement(), "Attic": attic()}
    loose, contained, coins = items()
    for name, floor in floors.items():
        place_contained({"name": "House", "children": [floor]}, contained)
        write("parts/house/%s.json" % name, {"objects": [floor]})
    write("parts/house/Templates.json", {"templates": templates()})
    write("parts/house/House.json", {"objects": [{"name": "House", "children": [
        {"include": "parts/house/%s.json" % name} for name in floors]}]})
    write("parts/house/Garage.json", {"objects": [garage()]})
    write("parts/house/Yard.json", {"objects": [yard()]})
    write("parts/house/Lake.json", {"objects": [lake()]})
    write("parts/house/Items.json", {"objects": [loose, coins]})
    write("GameScene.json", game_scene())


if __name__ == "__main__":
    main()
