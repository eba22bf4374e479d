// The effect material library: path names, clones, use counts, value resolution and refusals.
#include <strings.h>

#include "engine/images/image.h"
#include "engine/materials/effects/tests/effects_fixture.h"
#include "platform/gpu/tests/effect_probe.h"

namespace XK::Test {
namespace {

// Feeds small XML libraries and effects, written to a temporary folder, through the loader and
// checks the resulting material: its name, flags, value table and the parameters its block
// applies. The initial values in this effect let a test tell an ignored value from an applied one.
// The fixture starts a null display and writes the effect files; a test then writes its library
// before it loads anything. The last test uses neither and covers the text helpers alone.
constexpr char kEffect[] = R"(const shared float4x4 matWorldViewProjection;
const shared float fOverallTime;
float4 colTint = {1, 1, 1, 1};
float fScale = 1;
int iMode = 0;
bool bOn = false;
texture texDiffuse;
sampler2D samp = sampler_state { Texture = <texDiffuse>; };
technique PC_DX9 <string NeedsTangentFrame = "TRUE";> { pass p0 { } }
)";

class MaterialLibrary : public EffectsTest {
 protected:
  void SetUp() override {
    // Has to come first: it makes the temporary folder current and sets "Effects" as the effect
    // folder, which the files below rely on.
    EffectsTest::SetUp();
    ASSERT_TRUE(StartDisplay(GpuBackend::Null));
    dir.Write("Effects/Test.fx", kEffect);
    dir.Write("Effects/NoMain.fx", "float f; technique Other { pass p { } }");
  }
  // Overwrites the same file on each call, so one test can go through several libraries. The root
  // name can be changed to provoke a refusal.
  void Library(const std::string& body, const char* root = "MaterialLibrary") {
    dir.Write("Effects/materials.XML", std::string("<?xml version=\"1.0\"?>\n<") + root + ">" + body + "</" + root + ">");
  }
  float Value(EffectMaterial* m, const char* name, uint32_t index = 0) {
    float v[4] = {};
    // The material's values sit in its parameter block; until that is applied, the probe would
    // read whatever the effect currently holds.
    m->effect->ApplyParameterBlock(m->parameterBlock);
    EXPECT_EQ(GpuEffectProbe::GetFloatArray(*m->effect, m->effect->GetParameterByName(0, name), v, index + 1), kGpuOk);
    return v[index];
  }
};

const char kGlass[] = R"(<GROUP Name="Fx">
  <MATERIAL Name="Glass" Shader="Test.fx">
    <PARAM colTint="0.5,0.25,1,1" fScale="2" />
    <PARAM iMode="3" bOn="5" />
    <CLONE Name="Frosted"><PARAM fScale="7" fOverallTime="1" /></CLONE>
  </MATERIAL>
</GROUP>)";

TEST_F(MaterialLibrary, LoadsByPathNameAndSharesByUseCount) {
  Library(kGlass);
  EffectMaterial* a = xk_MaterialLibrary_Load("Materials:\\Fx\\Glass");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "\\Fx\\Glass");
  EXPECT_EQ(a->shader, "Test.fx");
  // Attributes are counted, not PARAM elements: two elements with two attributes each.
  EXPECT_EQ(a->paramCount, 4);
  EXPECT_TRUE(a->HasFlag(XK_EFFECTMAT_VALID) && a->HasFlag(XK_EFFECTMAT_REGISTERED) && a->HasFlag(XK_EFFECTMAT_TANGENT_FRAME));
  EXPECT_FALSE(a->HasFlag(XK_EFFECTMAT_CLONE));
  EXPECT_EQ(a->needs[0], 0x04);  // matWorldViewProjection
  EXPECT_EQ(a->needs[1], 0x20);  // fOverallTime
  EXPECT_FLOAT_EQ(Value(a, "colTint", 1), 0.25f);
  EXPECT_EQ(Value(a, "iMode"), 3.0f);
  // The library says "5", but a bool parameter turns any nonzero number into 1, whereas iMode
  // keeps its 3.
  EXPECT_EQ(Value(a, "bOn"), 1.0f);

  // Other letter case and no prefix still find the registered material, so the pointer is the same
  // and only the use count grows.
  EffectMaterial* b = xk_MaterialLibrary_Load("\\FX\\glass");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->useCount, 2);
  // Release reports whether the material is gone: false while one use remains, true for the last.
  // Null counts as gone.
  EXPECT_FALSE(xk_EffectMaterial_Release(a));
  EXPECT_EQ(xk_EffectMaterials_Find("\\fx\\GLASS"), a);
  EXPECT_TRUE(xk_EffectMaterial_Release(a));
  EXPECT_EQ(xk_EffectMaterials_Find("\\Fx\\Glass"), nullptr);
  EXPECT_TRUE(xk_EffectMaterial_Release(nullptr));
}

TEST_F(MaterialLibrary, ACloneTakesItsParentsShaderAndValuesThenItsOwn) {
  Library(kGlass);
  EffectMaterial* m = xk_MaterialLibrary_Load("\\Fx\\Frosted");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "\\Fx\\Frosted");
  EXPECT_EQ(m->shader, "Test.fx");
  EXPECT_TRUE(m->HasFlag(XK_EFFECTMAT_CLONE));
  EXPECT_EQ(m->paramCount, 5);  // fScale replaced, fOverallTime added
  EXPECT_EQ(Value(m, "fScale"), 7.0f);
  // Inherited from Glass, as the clone does not name colTint.
  EXPECT_FLOAT_EQ(Value(m, "colTint"), 0.5f);
  EXPECT_EQ(Value(m, "fOverallTime"), 1.0f);
  EXPECT_EQ(xk_EffectMaterials_Find("\\Fx\\Glass"), nullptr);  // the parent is not loaded by it
}

TEST_F(MaterialLibrary, ValuesOfTheWrongCountAndPastThe32ndAreIgnored) {
  std::string params;
  // These names are not parameters of the effect, yet they fill all 32 slots and do not stop the
  // material from loading. The fScale that follows is the 33rd value and is dropped.
  for (int i = 0; i < 32; ++i) params += "<PARAM p" + std::to_string(i) + "=\"1\" />";
  Library("<MATERIAL Name=\"Many\" Shader=\"Test.fx\">" + params +
          "<PARAM fScale=\"9\" /></MATERIAL><MATERIAL Name=\"Short\" Shader=\"Test.fx\"><PARAM colTint=\"0.5,0.5,0.5\" "
          "fScale=\"1,2\" /></MATERIAL>");
  EffectMaterial* many = xk_MaterialLibrary_Load("\\Many");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->paramCount, 32);
  for (int i = 0; i < many->paramCount; ++i) EXPECT_STRCASENE(many->table[i].name.c_str(), "fScale");
  EXPECT_EQ(Value(many, "fScale"), 1.0f);  // the effect's own initial value
  // colTint gets three values for four components and fScale two for one. Both lists are refused
  // whole, so no component changes.
  EffectMaterial* shortList = xk_MaterialLibrary_Load("\\Short");
  ASSERT_TRUE(shortList);
  EXPECT_EQ(Value(shortList, "colTint"), 1.0f);
  EXPECT_EQ(Value(shortList, "fScale"), 1.0f);
}

TEST_F(MaterialLibrary, TextureValuesLoadTheirImages) {
  Library("<MATERIAL Name=\"Textured\" Shader=\"Test.fx\"><PARAM texDiffuse=\"stone\" /></MATERIAL>"
          "<MATERIAL Name=\"Missing\" Shader=\"Test.fx\"><PARAM texDiffuse=\"nothing_here\" /></MATERIAL>");
  // The record is named as xk_Effect_MakePath turns "stone" into a path, and is marked loaded, so
  // the material picks it up without an image file. The texture id 77 is made up.
  xkImage* image = xk_Image_NewRecord("Effects\\stone");
  image->stateFlags |= XK_IMAGE_STATE_LOADED;
  image->texture = GpuTexture{77};
  EffectMaterial* m = xk_MaterialLibrary_Load("\\Textured");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->images[0], image);
  GpuTexture bound;
  m->effect->ApplyParameterBlock(m->parameterBlock);
  ASSERT_EQ(GpuEffectProbe::GetTexture(*m->effect, m->effect->GetParameterByName(0, "texDiffuse"), &bound), kGpuOk);
  EXPECT_EQ(bound.id, 77u);
  // A missing image refuses the whole material, unlike a value list of the wrong length, which is
  // merely skipped.
  EXPECT_EQ(xk_MaterialLibrary_Load("\\Missing"), nullptr);
  EXPECT_EQ(xk_EffectMaterials_Find("\\Missing"), nullptr);
  // Materials go first because they still refer to the image. The id is then cleared, since the
  // device never created texture 77 and must not be asked to release it.
  xk_EffectMaterials_ReleaseAll();
  image->texture = {};
  xk_Image_Release(image);
  while (xkImage* i = xk_Images_First()) xk_Image_Destroy(i);
}

struct Refusal {
  const char* name;
  const char* root;
  const char* body;
  const char* path;
};

// The rows fail at different steps: the root check, the path walk, then the creation of the
// effect. The first three use a valid library body, so only the root or the path can be at fault.
// The last one offers the XML file itself as effect source.
const Refusal kRefusals[] = {
    {"wrong root", "Library", kGlass, "\\Fx\\Glass"},
    {"unknown component", "MaterialLibrary", kGlass, "\\Fx\\Window"},
    {"too deep", "MaterialLibrary", kGlass, "\\Fx\\Glass\\Frosted\\More"},
    {"no effect file", "MaterialLibrary", "<MATERIAL Name=\"A\" Shader=\"None.fx\" />", "\\A"},
    {"no PC_DX9", "MaterialLibrary", "<MATERIAL Name=\"A\" Shader=\"NoMain.fx\" />", "\\A"},
    {"bad effect", "MaterialLibrary", "<MATERIAL Name=\"A\" Shader=\"materials.XML\" />", "\\A"},
};

TEST_F(MaterialLibrary, FailuresLeaveNothingRegistered) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    // Three rows share the path "\A"; each is read afresh only because the failure before it left
    // nothing registered.
    Library(r.body, r.root);
    EXPECT_EQ(xk_MaterialLibrary_Load(r.path), nullptr);
    EXPECT_EQ(xk_EffectMaterials_Find(xk_EffectMaterial_NormaliseName(r.path).c_str()), nullptr);
  }
  // With the library file gone, the load must also return null rather than fail later.
  std::filesystem::remove(dir.Path() / "Effects" / "materials.XML");
  EXPECT_EQ(xk_MaterialLibrary_Load("\\Fx\\Glass"), nullptr);
}

TEST(EffectMaterialText, NamesPathsAndLists) {
  // The pieces are "Materials:", "Fx", "", "Glass" and ""; the prefix and the empty ones are
  // dropped.
  EXPECT_EQ(xk_EffectMaterial_NormaliseName("Materials:\\Fx\\\\Glass\\"), "\\Fx\\Glass");
  EXPECT_EQ(xk_EffectMaterial_NormaliseName(""), "");
  // The folder is global and this test has no fixture to set or restore it, so it is set before
  // use and emptied again afterwards.
  xk_Effect_SetFolder("");
  EXPECT_EQ(xk_Effect_MakePath("\\a.fx"), "a.fx");
  // Exactly one backslash has to join folder and name, whichever side brings it: both here,
  // neither in the next case.
  xk_Effect_SetFolder("Fx\\");
  EXPECT_EQ(xk_Effect_MakePath("\\a.fx"), "Fx\\a.fx");
  xk_Effect_SetFolder("Fx");
  EXPECT_EQ(xk_Effect_MakePath("a.fx"), "Fx\\a.fx");
  EXPECT_EQ(xk_Effect_MakePath("C:\\a.fx"), "C:\\a.fx");
  xk_Effect_SetFolder("");
  EXPECT_EQ(xk_Text_CountCommaValues("1,2,3"), 3);
  // The count is commas plus one, so empty text still counts as one value.
  EXPECT_EQ(xk_Text_CountCommaValues(""), 1);
  float v[4] = {};
  // Covers a blank before a number and an exponent: "3e1" reads as 30.
  EXPECT_TRUE(xk_EffectParam_ParseList(v, "1.5, -2,3e1,4", 3, 4));
  EXPECT_FLOAT_EQ(v[2], 30.0f);
  EXPECT_FALSE(xk_EffectParam_ParseList(v, "1,2,3", 3, 4));
  EXPECT_TRUE(xk_EffectParam_ParseList(v, "0,7", 1, 2));
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_TRUE(xk_EffectParam_ParseList(v, "12", 2, 1));
  EXPECT_EQ(v[0], 12.0f);
}

}  // namespace
}  // namespace XK::Test
