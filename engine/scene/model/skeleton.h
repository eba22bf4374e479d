#pragma once
// Skeletons and pose evaluation: the geometry's skeleton record, animation clips, the pose of a
// skinned-model lump (frame, interpolation, blending, the hierarchy walk, overrides), skinning
// transforms, posed vertex positions and bone picking. Main thread.
#include <cstdint>
#include <vector>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Model;
class SkinnedModel;

struct SkeletonBone {
  int8_t parent = -1;
  int8_t firstChild = -1;
  int8_t nextSibling = -1;
  int8_t slot = -1;
  char name[33] = {};
};

struct VertexInfluence {
  uint16_t count;
  uint32_t first;
};

struct ModelSkeleton {
  int16_t influences = 0; // bone pairs per vertex (0-4)
  int16_t boneCount = 0;
  int16_t rootBone = -1;
  uint16_t layoutId = 0;
  std::vector<SkeletonBone> bones;
  std::vector<xkBox> boneBoxes;       // bone space
  std::vector<xkQuatPos> bindPoses;   // model space
  std::vector<uint16_t> influenceBones;
  std::vector<float> influenceWeights;
  std::vector<VertexInfluence> vertexInfluences;
  std::vector<xkV3> bindTranslations; // each bone's position in its parent's bind frame
  std::vector<xkV3> bindPositions;
  std::vector<xkV3> bindNormals;
};

void xk_ModelSkeleton_Free(ModelSkeleton* skeleton);
// True when the bone links form one tree from the root (indices in range, no cycle, each bone's
// parent link naming the bone whose child list holds it) and the skeleton holds at most 100 bones.
bool xk_ModelSkeleton_Validate(const ModelSkeleton& skeleton);

inline constexpr uint8_t XK_CLIP_TRANSLATION_PER_FRAME = 0x08;
inline constexpr uint16_t XK_CLIP_OWN_LAYOUT = 0xFFFF;

// An animation clip: per frame a root translation and one rotation (model space) per track.
struct AnimationClip {
  uint16_t layoutId = XK_CLIP_OWN_LAYOUT;
  uint8_t flags = 0;
  int32_t frameCount = 0;
  int32_t tracks = 0;
  std::vector<xkV3> root;          // frameCount
  std::vector<xkQuat> rotations;   // frameCount x tracks
  std::vector<xkV3> translations;  // tracks, or frameCount x tracks with the flag; empty: bind
};

// Pose flags.
inline constexpr uint8_t XK_POSE_ATTACHMENTS = 0x01;
inline constexpr uint8_t XK_POSE_OUT_OF_DATE = 0x02;
inline constexpr uint8_t XK_POSE_NLERP = 0x04;

void xk_SkinnedLump_UpdatePose(Lump* lump, Model* model);
void xk_Pose_EvaluateFrame(Lump* lump, Model* model, int frame, std::vector<xkQuatPos>* pose);
void xk_Pose_EvaluateNlerp(Lump* lump, Model* model, const AnimationClip* clip, int frame, float fraction,
                           std::vector<xkQuatPos>* pose);
void xk_Pose_EvaluateSlerp(Lump* lump, Model* model, const AnimationClip* clip, int frame, float fraction,
                           std::vector<xkQuatPos>* pose);
void xk_Pose_Blend(Lump* lump, Model* model, const AnimationClip* clip, int frame, float factor,
                   std::vector<xkQuatPos>* pose);
void xk_Pose_WalkHierarchy(Lump* lump, const ModelSkeleton& skeleton, std::vector<xkQuatPos>* pose,
                           const std::vector<xkV3>& translations, uint32_t overrideMask);
// With attachments on (pose flag 0x01) and a dynamics object on the lump, a bone whose slot holds an
// active lump follows it: it takes the lump's rotation, its parent turns to point at the lump, and
// the walk does not descend below it (true). False leaves the bone as the walk placed it.
bool xk_Pose_ApplyAttachment(Lump* lump, const ModelSkeleton& skeleton, std::vector<xkQuatPos>* pose, int bone);
// The walk for a frame of a clip made for this skeleton: bone b first takes rotations[b] (count
// rotations, one per track), then the walk runs.
void xk_Pose_WalkHierarchyCopy(Lump* lump, const ModelSkeleton& skeleton, std::vector<xkQuatPos>* pose,
                               const xkQuat* rotations, int count, const std::vector<xkV3>& translations,
                               uint32_t overrideMask);
void xk_Pose_ComputeSkinning(Model* model, const std::vector<xkQuatPos>& pose, Lump* lump);
// The bone's skinning transform in model space.
void xk_SkinnedLump_GetBoneMatrix(Lump* lump, int bone, xkM34* out);
// The vertex's posed position in model space; the origin for a vertex without skin record or bind
// position.
void xk_SkinMesh_ComputeVertexPosition(Lump* lump, Model* model, int vertex, xkV3* out);
void xk_SkinMesh_BeginPosedPositions(Lump* lump, Model* model);
void xk_SkinMesh_EndPosedPositions(Model* model);
// The engine's shared posed positions while a model's are replaced, else null.
const xkV3* xk_SkinMesh_PosedPositions();
// The nearest bone whose box the ray's segment crosses, or -1.
int xk_SkinnedLump_PickBone(Lump* lump, const xkRay& ray);
// Eight attachment slots; value < 0 clears them.
struct AttachmentRecord {
  Lump* slots[8];
};
void xk_SkinnedLump_SetAttachments(AttachmentRecord* record, Lump* lump, int value);

} // namespace XK
