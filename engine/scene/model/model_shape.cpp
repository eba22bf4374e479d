/*
 * Feeds a model's vertex positions and box to the point-based shape fitter, reading the built
 * geometry first and the edit data only for methods allowed to use it.
 */
#include "engine/scene/model/model_shape.h"

#include "engine/maths/collision/shape_from_points.h"
#include "engine/scene/model/model_accessors.h"

namespace XK {

namespace {

class ModelPoints : public PointSource {
public:
  ModelPoints(Model* model, bool editDataServes) : model_(model), editDataServes_(editDataServes) {}
  xkBox Bounds() const override { return model_->box; }
  bool Points(std::vector<xkV3>* out) const override {
    ModelGeometry* g = model_->geometry;
    if (g) {
      const bool facesWereMarked = g->changeMarks & XK_MODEL_FACES_CHANGED;
      g->changeMarks |= XK_MODEL_VERTICES_CHANGED;
      out->resize(size_t(g->vertexCount));
      for (int i = 0; i < g->vertexCount; ++i) {
        ModelVertex v{};
        xk_Model_GetVertex(model_, i, &v);
        (*out)[size_t(i)] = v.position;
      }
      g->changeMarks &= ~XK_MODEL_VERTICES_CHANGED;
      if (facesWereMarked) g->changeMarks &= ~XK_MODEL_FACES_CHANGED;
      return true;
    }
    // Reached only without geometry, so edit positions never mix with built ones.
    if (editDataServes_ && model_->editData) {
      for (const EditVertex& v : model_->editData->vertices) out->push_back(v.position);
      return true;
    }
    return false;
  }

private:
  Model* model_;
  bool editDataServes_;
};

} // namespace

xkShape* xk_Shape_CreateFromModel(void* parent, Model* model, int method) {
  if (!model) return nullptr;
  // Only methods 1 to 5, the hulls, may use edit data: on a model without geometry, method 3 gets
  // the edit vertices, while method 6 gets false from Points and has just the box.
  return xk_Shape_CreateFromPoints(parent, ModelPoints(model, method >= 1 && method <= 5), method);
}

} // namespace XK
