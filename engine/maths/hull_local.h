#pragma once
// Private helpers of the hull builder.

#include <cstddef>
#include <type_traits>

#include "engine/foundation/core/memory.h"
#include "engine/maths/polyhedron.h"

namespace XK {

// An array of count elements on the main temporary stack, released when it goes out of
// scope (so several of them are released in reverse order, as the stack needs). ok() is
// false when the memory could not be had. An array written before it is read can skip the
// clearing.
enum class TempFill { Zero, None };

template <typename T>
class TempArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit TempArray(size_t count, TempFill fill = TempFill::Zero)
      : data_(count ? static_cast<T*>(xk_TempStack_Alloc(MEM_MAIN_STACK, count * sizeof(T),
                                                         fill == TempFill::Zero ? MEM_ZERO : 0))
                    : nullptr),
        count_(count) {}
  ~TempArray() {
    if (data_) xk_TempStack_Free(data_);
  }
  TempArray(const TempArray&) = delete;
  TempArray& operator=(const TempArray&) = delete;

  bool ok() const { return data_ != nullptr || count_ == 0; }
  T* data() { return data_; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  T* data_;
  size_t count_;
};

// |(c - a) x (a - b)|^2 < 1e-10.
bool xk_Points_AreCollinearFast(const xkV3& a, const xkV3& b, const xkV3& c);

// Builds the flat hull of the first vertexCount points (polygon, segment or point).
int xk_Polyhedron_BuildFlatHull(xkPolyhedron* poly);

}  // namespace XK
