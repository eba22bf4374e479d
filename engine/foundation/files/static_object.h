#pragma once
// The one object of type T, built on first use and never destroyed.
//
// The file layer's state lives in these so that it works from static initialisers (which may
// run before the layer's own globals are built) and from static destructors.

#include <new>

template <typename T>
T& xk_StaticObject() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* object = new (storage) T();
  return *object;
}
