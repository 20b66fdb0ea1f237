#pragma once
// An offscreen frame buffer (colour texture and depth) the 3D view is drawn into at a fraction
// of the window's size, then stretched over the window's frame buffer with linear filtering.
// Needs a current OpenGL context; its objects go with it.
namespace dh::render {

class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();  // the context it was made in must still be current
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  /// Binds a target of `width` x `height` pixels (made or remade as needed) for drawing;
  /// false when the driver refuses one (the caller then draws straight into the window).
  bool Bind(int width, int height);
  /// Stretches what was drawn over the window's frame buffer (`width` x `height`) and binds
  /// that frame buffer again.
  void Present(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Release();
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool failed_ = false;
};

}  // namespace dh::render
