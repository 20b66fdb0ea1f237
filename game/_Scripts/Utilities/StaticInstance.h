#pragma once
// Scene singletons: a component reached from anywhere through the static Instance() of its own
// type, without a search of the scene.
//   StaticInstance<T>     the last one created wins
//   Singleton<T>          the first live one wins; a later one destroys its own object
//   PersistentSingleton<T> a Singleton whose object survives scene loads
// Instance() is a non-owning reference: it reads as absent once the registered component's
// object has been destroyed (for example with its scene), so the next scene registers anew.
#include "platform/Script.h"

namespace dh {

template <class T>
class StaticInstance : public Script {
 public:
  /// The registered component of type T, or null.
  static T* Instance() { return instance_.get(); }

 protected:
  void OnCreate() override { instance_ = static_cast<T*>(this); }
  void OnQuit() override {
    instance_ = nullptr;
    RemoveAtFrameEnd(sceneObject());
  }

 private:
  static inline Ref<T> instance_;
};

template <class T>
class Singleton : public StaticInstance<T> {
 protected:
  void OnCreate() override {
    if (StaticInstance<T>::Instance()) {
      // A duplicate: its object goes at the end of the frame; the rest of the deriving
      // class's creation step still runs, but it is never registered.
      RemoveAtFrameEnd(this->sceneObject());
      return;
    }
    StaticInstance<T>::OnCreate();
  }
};

template <class T>
class PersistentSingleton : public Singleton<T> {
 protected:
  void OnCreate() override {
    Singleton<T>::OnCreate();
    KeepAcrossSceneLoads(this->sceneObject());
  }
};

}  // namespace dh
