// The material object: construction defaults, names, layers, the global chain, copies, the
// layer tables and the default material's start-up hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/core/hash.h"
#include "engine/images/image.h"
#include "engine/materials/material.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

// Checks the material object and the small lookup tables beside it, without reading material
// files. Tests build materials directly, then compare fields, chain links and reference counts,
// because a material shares its images and linked object with other holders but owns its layers,
// transforms and passes. Materials and images sit in global lists that outlive a test body, so the
// fixture empties both after each test. Materials on a test's stack are already destroyed by then.
class Materials : public ::testing::Test {
 protected:
  void TearDown() override {
    // Materials go before images because deleting a material gives back its image references,
    // which needs the images to be there still. Each delete also takes the material off the chain,
    // so the loop ends when the head is null. After the engine hook test the default is already
    // gone, so this call must accept that there is none.
    xk_Material_ReleaseDefault();
    while (Material* m = xk_Materials_First()) delete m;
    while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
  }
};

TEST_F(Materials, ConstructorsSetTheDefaults) {
  xkImage* image = xk_Image_NewRecord("rock");
  struct Case {
    Material* material;
    MaterialColour diffuse;
    xkImage* image;
    uint8_t blend;
    int passes; // the constructors that build their passes make one
  };
  const MaterialColour white{1, 1, 1, 1};
  // The packed colour is read from the top byte down as alpha, red, green, blue: 0x80402010 gives
  // red 0x40 / 255, green 0x20 / 255, blue 0x10 / 255 and alpha 0x80 / 255. The other constructors
  // leave the diffuse colour white.
  const Case cases[] = {
      {new Material("a", 0x80402010u), {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f}, nullptr, 0, 1},
      {new Material("b", image, 6), white, image, 6, 0},
      {new Material("c", image), white, image, 0, 1},
      {new Material("d"), white, nullptr, 0, 0},
      {new Material(), white, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material->GetName() ? c.material->GetName() : "unnamed");
    EXPECT_EQ(c.material->flags, XK_MATFLAG_CONSTRUCTED);
    EXPECT_EQ(c.material->flags2, XK_MATFLAG2_LAYERED);
    // -16388 is 0xBFFC read as a signed 16-bit number (49148 - 65536), the same default that the
    // file tests write in their version 5.0 trailer.
    EXPECT_EQ(c.material->packedValue, -16388);
    EXPECT_EQ(c.material->emissiveColour, (MaterialColour{0, 0, 0, 1}));
    EXPECT_EQ(c.material->diffuseColour, c.diffuse);
    ASSERT_EQ(c.material->layers.size(), 1u);
    const xkMaterialLayer& layer = c.material->layers[0];
    EXPECT_EQ(layer.image, c.image);
    EXPECT_EQ(layer.blendMode, c.blend);
    EXPECT_EQ(layer.opacity, 1.0f);
    EXPECT_EQ(layer.addressU, 1);
    EXPECT_EQ(layer.addressV, 1);
    EXPECT_EQ(c.material->passCount, c.passes);
  }
  EXPECT_EQ(image->referenceCount, 4); // the creator's, two layers' and c's pass
  EXPECT_EQ(xk_Materials_Count(), 5);
  // These two hold three of the four references, so deleting them leaves the creator's. The other
  // three materials stay on the chain for TearDown.
  delete cases[1].material;
  delete cases[2].material;
  EXPECT_EQ(image->referenceCount, 1);
}

// An extension is cut only when exactly three characters follow the dot: Rock.mtl becomes Rock,
// while grass.jpeg and wood.tx stay whole. The short name is what follows the last slash of either
// kind, so a bare ".mtl" leaves both names empty but not null.
TEST_F(Materials, NamesLoseOnlyAThreeLetterExtension) {
  struct Case {
    const char* name;
    const char* path;
    const char* shortName;
  } const cases[] = {
      {"DATA\\Materials\\Rock.mtl", "DATA\\Materials\\Rock", "Rock"},
      {"data/mats/grass.jpeg", "data/mats/grass.jpeg", "grass.jpeg"},
      {"wood.tx", "wood.tx", "wood.tx"},
      {".mtl", "", ""},
      {"Plain", "Plain", "Plain"},
  };
  // One material takes all the names in turn, so SetName must also replace an earlier name and its
  // hash.
  Material material;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    material.SetName(c.name);
    EXPECT_STREQ(material.GetPathName(), c.path);
    EXPECT_STREQ(material.GetName(), c.shortName);
    // The hash covers the whole path after the extension is cut, not the short name, so equal
    // short names in different folders are hashed from different text.
    EXPECT_EQ(material.nameHash, xk_Hash_StringNoCase(c.path));
  }
  material.SetName(nullptr);
  EXPECT_EQ(material.GetPathName(), nullptr);
  EXPECT_EQ(material.GetName(), nullptr);
  EXPECT_EQ(material.nameHash, 0u);
}

TEST_F(Materials, LayersGrowWithDefaultsAndEmptyingEndsTheLayeredKind) {
  Material material("m");
  const xkM23 transform{1, 2, 3, 4, 5, 6};
  xkImage* image = xk_Image_NewRecord("t");
  xk_MaterialLayer_SetImage(image, material.GetLayer(0));
  // Setting the image a layer already holds must not count it again: the creator's reference and
  // the layer's make 2.
  xk_MaterialLayer_SetImage(image, material.GetLayer(0));
  EXPECT_EQ(image->referenceCount, 2);

  // Writing to layer 3 of a one-layer material first adds layers 1 to 3. New layers alternate
  // their coordinate set by index, giving 1, 0, 1.
  EXPECT_EQ(xk_SetMaterialTransformPtr(&material, 3, &transform), 0);
  ASSERT_EQ(material.layers.size(), 4u);
  for (int i = 1; i < 4; ++i) {
    const xkMaterialLayer* layer = material.GetLayer(i);
    EXPECT_EQ(layer->coordSet, i % 2);
    EXPECT_EQ(layer->opacity, 1.0f);
    EXPECT_EQ(layer->image, nullptr);
  }
  ASSERT_NE(material.layers[3].transform, nullptr);
  EXPECT_EQ(std::memcmp(material.layers[3].transform, &transform, sizeof transform), 0);
  EXPECT_EQ(material.GetLayer(4), nullptr);
  EXPECT_EQ(material.GetLayer(-1), nullptr);

  // The index is the first layer to go, so 2 keeps layers 0 and 1. Index 0 empties the list, which
  // also clears the layered bit and gives back the image of layer 0.
  material.RemoveLayersFrom(2);
  EXPECT_EQ(material.layers.size(), 2u);
  EXPECT_TRUE(material.flags2 & XK_MATFLAG2_LAYERED);
  material.RemoveLayersFrom(0);
  EXPECT_TRUE(material.layers.empty());
  EXPECT_FALSE(material.flags2 & XK_MATFLAG2_LAYERED);
  EXPECT_EQ(material.GetLayer(0), nullptr);
  EXPECT_EQ(image->referenceCount, 1);
  xk_Image_Release(image);
}

// A new material becomes the head, so the chain starts as c, b, a. Each delete has to mend the
// links on both sides: without b, c->next is a and a->previous is c.
TEST_F(Materials, ChainKeepsNewestFirstAndSurvivesRemovalAnywhere) {
  Material* a = new Material("a");
  Material* b = new Material("b");
  Material* c = new Material("c");
  EXPECT_EQ(xk_Materials_First(), c);
  delete b; // middle
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->previous, c);
  delete a; // tail
  EXPECT_EQ(c->next, nullptr);
  Material* d = new Material("d");
  EXPECT_EQ(d->next, c);
  delete d; // head
  EXPECT_EQ(xk_Materials_First(), c);
  EXPECT_EQ(xk_Materials_Count(), 1);
}

class Counted : public ReferenceCount {};

TEST_F(Materials, CopyTakesItsOwnReferencesAndBlocks) {
  auto* source = new Material("DATA\\src.mtl", 0xFF102030u);
  xkImage* image = xk_Image_NewRecord("t");
  xk_MaterialLayer_SetImage(image, source->GetLayer(0));
  const xkM23 transform{1, 0, 0, 1, 0.5f, 0.25f};
  xk_SetMaterialTransformPtr(source, 1, &transform);
  auto* linked = new Counted;
  source->SetLinkedObject(linked);
  source->userText = "glow pulse";
  xk_Material_SetSubstance(7, source);
  source->packedValue = 12;
  source->flags |= XK_MATFLAG_DOUBLE_SIDED;

  Material copy;
  xk_Material_CopyFrom(&copy, source);
  // Three holders read as 2, so Count() is 0 for the creator alone. An image's referenceCount
  // starts at 1 instead, so its three holders (creator, source layer, copied layer) read as 3.
  EXPECT_EQ(linked->Count(), 2); // the creator's, the source's and the copy's
  EXPECT_EQ(image->referenceCount, 3);
  // This drops the source's only reference and destroys it before the copy is examined. A name,
  // transform or layer still shared with the source would now be dangling, and both counts must
  // fall by one.
  ReferenceCount::Release(source);

  EXPECT_STREQ(copy.GetPathName(), "DATA\\src");
  EXPECT_STREQ(copy.GetName(), "src");
  EXPECT_EQ(copy.nameHash, xk_Hash_StringNoCase("DATA\\src"));
  EXPECT_EQ(copy.diffuseColour.red, 0x10 / 255.0f);
  EXPECT_TRUE(copy.flags & XK_MATFLAG_DOUBLE_SIDED);
  EXPECT_TRUE(copy.flags2 & XK_MATFLAG2_LAYERED);
  EXPECT_EQ(xk_Material_GetSubstance(&copy), 7);
  EXPECT_EQ(copy.packedValue, 12);
  // The search finds a word inside the longer text and minds case, so "pulse" matches "glow pulse"
  // and "Pulse" does not.
  EXPECT_TRUE(xk_Material_FindUserText(&copy, "pulse"));
  EXPECT_FALSE(xk_Material_FindUserText(&copy, "Pulse"));
  ASSERT_EQ(copy.layers.size(), 2u);
  EXPECT_EQ(copy.layers[0].image, image);
  EXPECT_EQ(image->referenceCount, 2);
  ASSERT_NE(copy.layers[1].transform, nullptr);
  EXPECT_EQ(copy.layers[1].transform->tx, 0.5f);
  EXPECT_EQ(copy.linkedObject, linked);
  EXPECT_EQ(linked->Count(), 1);
  copy.SetLinkedObject(nullptr);
  linked->Release();
  xk_Image_Release(image);
}

TEST_F(Materials, CopyOfAnXmlMaterialClonesItsPasses) {
  Material source("xml");
  // Emptying the layers clears the layered bit, and the copy is later expected to lack it too.
  source.RemoveLayersFrom(0);
  xkImage* image = xk_Image_NewRecord("t");
  auto* pass = new Material2RenderingPass;
  pass->textures.push_back(image);
  // The texture list holds plain pointers and push_back counts nothing, so the pass's reference is
  // taken by hand. Without it the pass would later give back one it never took.
  xk_Image_AddRef(image);
  pass->coordSources[0] = new xkTextureCoordSource;
  pass->coordSources[0]->scrollX = 2.0f;
  pass->code = "colour *= 2;";
  pass->constants.push_back({0, {1, 2, 3, 0}, "tint", "float3"});
  source.passes[0] = pass;
  source.passCount = 1;
  source.shadowPass = new Material2RenderingPass;
  source.shadowPass->needs = 0x40;

  Material copy;
  xk_Material_CopyFrom(&copy, &source);
  ASSERT_EQ(copy.passCount, 1);
  // The cast checks that the clone keeps the derived pass type. The pointers must differ while the
  // values agree, since each material releases its own passes and coordinate sources.
  auto* cloned = dynamic_cast<Material2RenderingPass*>(copy.passes[0]);
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, pass);
  EXPECT_EQ(cloned->code, pass->code);
  EXPECT_EQ(cloned->constants[0].alias, "tint");
  ASSERT_NE(cloned->coordSources[0], nullptr);
  EXPECT_NE(cloned->coordSources[0], pass->coordSources[0]);
  EXPECT_EQ(cloned->coordSources[0]->scrollX, 2.0f);
  EXPECT_EQ(image->referenceCount, 3);
  ASSERT_NE(copy.shadowPass, nullptr);
  EXPECT_EQ(copy.shadowPass->needs, 0x40u);
  EXPECT_FALSE(copy.flags2 & XK_MATFLAG2_LAYERED);

  // Only the copy's passes go, so the image falls from 3 references to 2: the creator's and the
  // source pass's.
  copy.ReleasePasses();
  EXPECT_EQ(copy.passes[0], nullptr);
  EXPECT_EQ(image->referenceCount, 2);
  xk_Image_Release(image);
}

// Modes outside 0 to 7 fall back to mode 0, as rows 8 and 255 show. Modes 1 and 3 share their
// factors and differ only in reverse subtraction; modes 2 and 6 differ only in sharing the
// previous pass.
TEST(MaterialTables, BlendModes) {
  using B = GpuBlend;
  struct Row {
    uint8_t mode;
    B source, destination;
    bool reverse, shares, extra, vertexAlpha;
  } const rows[] = {
      {0, B::SrcAlpha, B::InvSrcAlpha, false, false, false, false},
      {1, B::SrcAlpha, B::One, false, false, false, false},
      {2, B::Zero, B::SrcColor, false, false, false, false},
      {3, B::SrcAlpha, B::One, true, false, false, false},
      {4, B::Zero, B::InvSrcColor, false, false, false, false},
      {5, B::One, B::One, false, false, true, false},
      {6, B::Zero, B::SrcColor, false, true, false, false},
      {7, B::InvSrcAlpha, B::SrcAlpha, false, false, false, true},
      {8, B::SrcAlpha, B::InvSrcAlpha, false, false, false, false},
      {255, B::SrcAlpha, B::InvSrcAlpha, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.mode));
    const LayerBlendInfo info = xk_MaterialLayer_BlendInfo(r.mode);
    EXPECT_EQ(info.source, r.source);
    EXPECT_EQ(info.destination, r.destination);
    EXPECT_EQ(info.reverseSubtract, r.reverse);
    EXPECT_EQ(info.sharesPreviousPass, r.shares);
    EXPECT_EQ(info.needsExtra, r.extra);
    EXPECT_EQ(info.vertexAlpha, r.vertexAlpha);
  }
}

// A type needs normals or uses a coordinate set, never both, and type 11 does neither. Type 9 is
// both alpha tested and never translucent first. Types 13 to 15 give the same answers as type 0.
TEST(MaterialTables, LayerTypes) {
  for (int type = 0; type < 16; ++type) {
    SCOPED_TRACE(type);
    const LayerTypeInfo info = xk_MaterialLayer_TypeInfo(uint8_t(type));
    const bool normals = type == 1 || type == 2 || type == 4 || type == 5 || type == 12;
    EXPECT_EQ(info.needsNormals, normals);
    EXPECT_EQ(info.usesCoordSet, !normals && type != 11);
    EXPECT_EQ(info.neverTranslucentFirst, type == 7 || type == 9 || type == 10);
    EXPECT_EQ(info.alphaTested, type == 9);
  }
}

TEST_F(Materials, DefaultMaterialComesAndGoesWithTheEngineHooks) {
  // The hooks must be installed before they are run. They are reset at the end so that later tests
  // do not inherit them.
  xk_Materials_InstallEngineHooks();
  ASSERT_EQ(xk_Engine_RunHook(EngineHook::DefaultMaterial, nullptr), 0);
  const Material* m = xk_Material_GetDefault();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetName(), "Default");
  EXPECT_EQ(m->diffuseColour, (MaterialColour{160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1.0f}));
  EXPECT_EQ(m->flags, XK_MATFLAG_CONSTRUCTED | XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_DEFAULT);
  ASSERT_EQ(xk_Engine_RunHook(EngineHook::DefaultMaterialRelease, nullptr), 0);
  EXPECT_EQ(xk_Material_GetDefault(), nullptr);
  EXPECT_EQ(xk_Materials_First(), nullptr);
  xk_Engine_ResetHooks();
}

} // namespace
} // namespace XK
