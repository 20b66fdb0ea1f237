// Physics world costs: a fixed step of a house-sized world with ray casts, single ray casts and
// character moves. Targets on one core: a step (with its 5 rays) under 0.3 ms, a ray under 2 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace dh;
using namespace dh::phys;

constexpr float kDt = 0.02f;

// Small deterministic generator so every run builds the same world.
struct Lcg {
  uint32_t state = 12345;
  float Next() {  // [0, 1)
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

// A 40 m x 40 m floor plan of 200 static boxes (100 floor tiles, 60 wall pieces, 40 pieces of
// furniture) and 20 dynamic items (boxes and balls) dropped onto it.
struct HouseWorld {
  PhysicsWorld world;
  std::vector<BodyId> items;
  std::vector<Vec3> dropAt;
  int tag = 0;

  HouseWorld() {
    Lcg rng;
    auto box = [&](Vec3 at, Vec3 half, int layer = 0) {
      ColliderDesc d;
      d.shape = ShapeDesc::Box(half);
      d.position = at;
      d.layer = layer;
      d.user = &tag;
      world.CreateCollider(d);
    };
    for (int x = 0; x < 10; ++x)
      for (int z = 0; z < 10; ++z) box({-18.0f + 4 * x, -0.1f, -18.0f + 4 * z}, {2, 0.1f, 2});
    for (int i = 0; i < 60; ++i) {
      bool alongX = i % 2 == 0;
      Vec3 at{rng.Range(-19, 19), 1.5f, rng.Range(-19, 19)};
      box(at, alongX ? Vec3{1.5f, 1.5f, 0.1f} : Vec3{0.1f, 1.5f, 1.5f});
    }
    for (int i = 0; i < 40; ++i) {
      Vec3 half{rng.Range(0.3f, 1.0f), rng.Range(0.2f, 0.5f), rng.Range(0.3f, 1.0f)};
      box({rng.Range(-18, 18), half.y, rng.Range(-18, 18)}, half, i % 5 == 0 ? Layers::kIgnoreRays : 0);
    }
    for (int i = 0; i < 20; ++i) {
      BodyDesc b;
      b.position = {rng.Range(-15, 15), rng.Range(1.5f, 3.0f), rng.Range(-15, 15)};
      b.mass = rng.Range(0.3f, 2.0f);
      b.user = &tag;
      BodyId id = world.CreateBody(b);
      ColliderDesc c;
      c.shape = i % 2 ? ShapeDesc::Sphere(0.15f) : ShapeDesc::Box({0.2f, 0.1f, 0.15f});
      c.body = id;
      c.user = &tag;
      world.CreateCollider(c);
      items.push_back(id);
      dropAt.push_back(b.position);
    }
  }

  void Drop() {
    for (size_t i = 0; i < items.size(); ++i) {
      world.SetBodyPose(items[i], dropAt[i], Quat::Identity());
      world.SetBodyVelocity(items[i], {});
    }
  }
};

struct Ray {
  Vec3 origin, direction;
  float length;
};

std::vector<Ray> MakeRays(int n) {
  Lcg rng;
  rng.state = 777;
  std::vector<Ray> rays;
  for (int i = 0; i < n; ++i) {
    Vec3 o{rng.Range(-18, 18), rng.Range(0.5f, 1.8f), rng.Range(-18, 18)};
    float yaw = rng.Range(0, 2 * kPi), pitch = rng.Range(-0.6f, 0.3f);
    Vec3 d{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    // A mix of what the game casts: 2 m interaction rays, sight rays, unlimited aim rays.
    float length = i % 3 == 0 ? 2.0f : i % 3 == 1 ? 25.0f : kInfinity;
    rays.push_back({o, d, length});
  }
  return rays;
}

// One fixed step with the 5 rays of a frame (the player's interaction ray, two sight rays, two
// door rays). `awake`: the items are kept awake (worst case: they never fall asleep); otherwise
// they are dropped again every 100 steps (falling, landing, coming to rest).
void StepWithRays(benchmark::State& state, bool awake) {
  HouseWorld house;
  std::vector<Ray> rays = MakeRays(64);
  for (int i = 0; i < 100; ++i) house.world.Step(kDt);  // settled
  int step = 0, hits = 0;
  size_t r = 0;
  for (auto _ : state) {
    if (awake) {
      for (BodyId b : house.items) house.world.WakeBody(b);
    } else if (step % 100 == 0) {
      house.Drop();
    }
    house.world.Step(kDt);
    for (int k = 0; k < 5; ++k, r = (r + 1) % rays.size()) {
      auto hit = house.world.CastRay(rays[r].origin, rays[r].direction, rays[r].length);
      hits += hit ? 1 : 0;
    }
    ++step;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["colliders"] = house.world.ColliderCount();
  state.counters["bodies"] = house.world.BodyCount();
}

void BM_PhysicsStep_5Rays_ItemsAwake(benchmark::State& state) { StepWithRays(state, true); }
void BM_PhysicsStep_5Rays_DropCycle(benchmark::State& state) { StepWithRays(state, false); }
BENCHMARK(BM_PhysicsStep_5Rays_ItemsAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep_5Rays_DropCycle)->Unit(benchmark::kMicrosecond);

// 100,000 ray casts; the time per iteration is the time per cast.
void BM_Raycast(benchmark::State& state) {
  HouseWorld house;
  for (int i = 0; i < 300; ++i) house.world.Step(kDt);
  std::vector<Ray> rays = MakeRays(4096);
  size_t r = 0;
  int hits = 0;
  for (auto _ : state) {
    const Ray& ray = rays[r];
    r = (r + 1) & 4095;
    auto hit = house.world.CastRay(ray.origin, ray.direction, ray.length);
    hits += hit ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast)->Iterations(100000)->Unit(benchmark::kNanosecond);

// One character move across the house floor (slide, step check, ground snap).
void BM_CharacterMove(benchmark::State& state) {
  HouseWorld house;
  CharacterDesc d;
  d.position = {0, 0.05f, 0};
  d.center = {0, 0.75f, 0};
  d.radius = 0.3f;
  d.height = 1.5f;
  CharacterId ch = house.world.CreateCharacter(d);
  Lcg rng;
  Vec3 velocity{2, 0, 1};
  int n = 0;
  for (auto _ : state) {
    if (n++ % 50 == 0) velocity = Vec3{rng.Range(-3, 3), 0, rng.Range(-3, 3)};
    CharacterMove m = house.world.MoveCharacter(ch, velocity * kDt, kDt);
    if (std::fabs(m.position.x) > 18 || std::fabs(m.position.z) > 18) house.world.SetCharacterPosition(ch, {0, 0.05f, 0});
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMicrosecond);

}  // namespace
