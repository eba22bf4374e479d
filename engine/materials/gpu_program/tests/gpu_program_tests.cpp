// The program builder: start-up and shut-down, the registered operations and their code, data
// type parsing, constants and the language's program text.
#include <gtest/gtest.h>

#include "engine/materials/gpu_program/gpu_program.h"
#include "engine/materials/gpu_program/shader_clump.h"

namespace XK {
namespace {

// Runs the program builder between start-up and shut-down for each test and compares names, errors
// and generated shader text with exact strings. SetUp creates the global builder, the tests reach
// its language and context through xk_GPUProgram_Builder(), and TearDown shuts it down again.
// Clump() turns an XML text into a clump that the fixture keeps. The tests then join clumps,
// constants and loose sockets into links by hand and let an operation or the language write code
// from them.
class GpuProgramBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { xk_GPUProgram_Startup(); }
  void TearDown() override { xk_GPUProgram_Shutdown(); }
  HLSL_and_CG_GPUProgramLanguage& Language() { return *xk_GPUProgram_Builder()->language; }
  // A clump read from its description; the document lives as long as the test.
  GPUProgramClump& Clump(const std::string& xml) {
    const std::string text = "<?xml version=\"1.0\"?>" + xml;
    m_document = xk_XML_LoadMemory(text.data(), int(text.size()));
    EXPECT_TRUE(m_document);
    // The reference returned below stays valid until another call replaces m_clump or the fixture
    // goes away.
    m_clump = std::make_unique<GPUProgramClump>(xk_GPUProgram_Builder()->context.get());
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. If parsing
    // failed, Read gets a null node and returns false, so the test reports a failure instead of
    // dereferencing null.
    EXPECT_TRUE(m_clump->Read(m_document, m_document ? m_document->first : nullptr));
    return *m_clump;
  }
  // Tests that do not call Clump() pass null here, so xk_XML_Free has to accept it.
  ~GpuProgramBuilderTest() override { xk_XML_Free(m_document); }

 private:
  XMLDocument* m_document = nullptr;
  std::unique_ptr<GPUProgramClump> m_clump;
};

// The ClumpID is 4 while the tests use instance numbers 0, 1, 2, 3 and 5, so an expected name such
// as Tint_instance_2 shows that the instance number is written and not the id.
constexpr char kTint[] =
    "<Clump Name=\"Tint\" ClumpID=\"4\"><Input Name=\"colour\" Type=\"FLOAT 4\"/>"
    "<Input Name=\"scale\" Type=\"FLOAT\"/><Output Name=\"result\" Type=\"FLOAT 4\"/>"
    "<Code>Out.result = colour * scale;</Code></Clump>";

TEST_F(GpuProgramBuilderTest, StartsWithTheTwelveOperationsAndStopsClean) {
  GPUProgramBuilder* builder = xk_GPUProgram_Builder();
  ASSERT_TRUE(builder);
  EXPECT_EQ(IGPUProgramLanguage::Instance(), builder->language.get());
  EXPECT_EQ(GPUProgramScratch::Instance(), builder->scratch.get());
  EXPECT_EQ(builder->context->language, builder->language.get());
  // Element 511 must exist and read as zero straight after start-up.
  EXPECT_EQ(builder->scratch->bytes[511], 0);
  EXPECT_EQ(Language().OperationCount(), 12u);
  xk_GPUProgram_Startup();  // a second start keeps the builder
  EXPECT_EQ(xk_GPUProgram_Builder(), builder);

  GPUProgramContext* context = builder->context.get();
  struct Op { std::unique_ptr<GPUProgramSpecialOp> op; const char* name; const char* output; };
  // The operations are built here directly and not fetched from the language, so this table checks
  // the classes, and the count above checks the registration. Arithmetic results take the type of
  // the left operand, compound assignments that of their one input, and a lookup of kind 4 is the
  // cube one.
  Op ops[] = {{std::make_unique<HLSL_and_CG_GPUProgramOpAdd>(context), "add", "TYPE_OF lhs"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpSub>(context), "subtract", "TYPE_OF lhs"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpMul>(context), "multiply", "TYPE_OF lhs"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpDiv>(context), "divide", "TYPE_OF lhs"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpAddEquals>(context), "add_equals", "TYPE_OF val"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpSubEquals>(context), "minus_equals", "TYPE_OF val"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpMulEquals>(context), "multiply_equals", "TYPE_OF val"},
              {std::make_unique<HLSL_and_CG_GPUProgramOpDivEquals>(context), "divide_equals", "TYPE_OF val"},
              {std::make_unique<HLSL_and_CG_GPUProgramTextureLookup>(context, 4), "texture_lookup_cube", "FLOAT 4"}};
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.op->GetName(), op.name);
    EXPECT_TRUE(op.op->IsSpecial());
    EXPECT_EQ(op.op->Owner(), context);
    // Stops the test before Outputs()[0] is read from an empty list; the operations after it in
    // the table are then not checked.
    ASSERT_EQ(op.op->Outputs().size(), 1u);
    EXPECT_EQ(op.op->Outputs()[0]->type, op.output);
  }
  // The plain two-input class has no name of its own and answers with this message, so an
  // operation derived from it has to supply GetName().
  EXPECT_EQ(HLSL_and_CG_GPUProgram_2InputSpecialOp(nullptr, " % ").GetName(),
            "You need to implement the special op get name function");

  // TearDown calls shut-down once more after this, so it must also work when no builder is left.
  // The local builder and context pointers must not be used from here on.
  xk_GPUProgram_Shutdown();
  EXPECT_EQ(xk_GPUProgram_Builder(), nullptr);
  EXPECT_EQ(IGPUProgramLanguage::Instance(), nullptr);
  EXPECT_EQ(GPUProgramScratch::Instance(), nullptr);
}

TEST_F(GpuProgramBuilderTest, DataTypesParseAndName) {
  struct Case { const char* text; bool ok; const char* name; };
  // One number gives a vector and two give a matrix, so "HALF 3 3" becomes half3x3. Sizes 0 and 5,
  // a third number and a size on TEXTURE are refused. "ANY" parses but has an empty name, which is
  // why ok is checked apart from the name.
  const Case cases[] = {{"FLOAT", true, "float"},        {"FLOAT 4", true, "float4"},  {"HALF 3 3", true, "half3x3"},
                        {"INT 2", true, "int2"},         {"BOOL", true, "bool"},       {"TEXTURE", true, "texture"},
                        {"SAMPLER", true, "sampler"},    {"ANY", true, ""},            {"FLOAT 5", false, ""},
                        {"FLOAT 0", false, ""},          {"DOUBLE", false, ""},        {"", false, ""},
                        {"FLOAT 2 2 2", false, ""},      {"TEXTURE 2", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<IGPUProgramDataType> type;
    EXPECT_EQ(Language().ParseDataType(c.text, &type), c.ok);
    // A refused text may leave the pointer null, which counts as an empty name here.
    EXPECT_EQ(type ? type->TypeName() : std::string(), c.name);
  }
  EXPECT_EQ(HLSL_and_CG_TypeFloat(4).Declaration("v"), "float4 v");
  EXPECT_EQ(HLSL_and_CG_TypeFloat(4).SemanticText(), "");
}

TEST_F(GpuProgramBuilderTest, ConstantsAndTheirErrors) {
  struct Case { const char* kind; int count; const char* values; const char* text; const char* error; };
  // Float values keep their spelling and only the separators are evened out, so "1.0, 0.5,2" gives
  // "1.0, 0.5, 2". Integers are rewritten as numbers, so "07" gives 7. Too few values and an
  // unreadable value share one error, while an empty type and an unknown type have different ones.
  const Case cases[] = {{"float", 3, "1.0, 0.5,2", "float3(1.0, 0.5, 2)", ""},
                        {"int", 2, "07, -3", "int2(7, -3)", ""},
                        {"bool", 1, "true", "bool(true)", ""},
                        {"double", 1, "2.5", "double(2.5)", ""},
                        {"float", 2, "1, x", "", "invalid data found in values string"},
                        {"float", 3, "1, 2", "", "invalid data found in values string"},
                        {"", 1, "1", "", "Constant info does not contain a valid type"},
                        {"uint", 1, "1", "", "Constant info contains an unknown type"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    std::string text, error;
    const GPUProgramConstant constant(nullptr, c.kind, c.count, c.values);
    // An empty expected error marks a case that must succeed.
    EXPECT_EQ(Language().ConstantText(constant, &text, &error), *c.error == 0);
    // Failing cases expect an empty text, so no half-written constant may be left behind.
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(GpuProgramBuilderTest, OperationsWriteTheirCode) {
  GPUProgramContext* context = xk_GPUProgram_Builder()->context.get();
  GPUProgramClump& clump = Clump(kTint);
  GPUProgramClumpInstance instance{&clump, 2};
  // Sockets the links come from: a clump instance's output, a constant and a plain variable.
  const GPUProgramLinkSocket colour(&clump, "FLOAT 4", "colour", false, true);
  const GPUProgramConstant half(context, "float", 1, "0.5");
  const GPUProgramLinkSocket constantOut(&half, "FLOAT", "value", false, true);
  // A socket without an owner stands for a plain variable and is written as its bare name.
  const GPUProgramLinkSocket uv(nullptr, "FLOAT 2", "uv", false, true);
  const GPUProgramLinkSocket sampler(nullptr, "SAMPLER", "diffuseSampler", false, true);
  const GPUProgramLinkSocket lod(nullptr, "FLOAT", "lod", false, true);

  HLSL_and_CG_GPUProgramOpMul mulOp(context);
  HLSL_and_CG_GPUProgramOpAddEquals addEqOp(context);
  HLSL_and_CG_GPUProgramTextureLookup texOp(context, 2);
  HLSL_and_CG_GPUProgramTextureLookup tex1Op(context, 1);
  GPUProgramSpecialOp* mul = &mulOp;
  // The rhs link comes first on purpose: operands are placed by the input socket they lead to, not
  // by their order in the list. The lhs link has an instance and becomes Tint_instance_2.colour;
  // the rhs link has a constant and becomes float(0.5).
  const std::vector<GPUProgramLink> mulInputs = {{mul->FindInput("rhs"), &constantOut, nullptr, &half},
                                                 {mul->FindInput("lhs"), &colour, &instance, &clump}};
  EXPECT_EQ(mul->WriteCode(mulInputs), "Tint_instance_2.colour * float(0.5)");
  GPUProgramSpecialOp* addEq = &addEqOp;
  // Only the operator and the right side are written, so the text has to follow the variable being
  // changed.
  EXPECT_EQ(addEq->WriteCode({{addEq->FindInput("val"), &uv, nullptr, nullptr}}), " += uv");

  GPUProgramSpecialOp* tex = &texOp;
  const GPUProgramLink s{tex->FindInput("sampler"), &sampler, nullptr, nullptr};
  const GPUProgramLink t{tex->FindInput("tex_coords"), &uv, nullptr, nullptr};
  EXPECT_EQ(tex->WriteCode({s, t}), "tex2D( diffuseSampler, uv )");
  // The level travels in the fourth component: two coordinates, one 0.0 as filler and lod make up
  // the float4.
  EXPECT_EQ(tex->WriteCode({s, t, {tex->FindInput("level"), &lod, nullptr, nullptr}}),
            "tex2Dlod( diffuseSampler, float4( uv, 0.0, lod ) )");
  EXPECT_EQ(tex->WriteCode({s, t, {tex->FindInput("ddx"), &uv, nullptr, nullptr}, {tex->FindInput("ddy"), &uv, nullptr, nullptr}}),
            "tex2Dgrad( diffuseSampler, uv, uv, uv )");
  // Empty text is the answer when no code can be written, here for an offset input and below for a
  // missing sampler.
  EXPECT_EQ(tex->WriteCode({s, t, {tex->FindInput("offset"), &uv, nullptr, nullptr}}), "");
  EXPECT_EQ(tex->WriteCode({t}), "");
  GPUProgramSpecialOp* tex1 = &tex1Op;
  // The filler follows the kind of lookup and not the type of the source socket: kind 1 counts one
  // coordinate and adds two zeros, although uv is declared FLOAT 2.
  EXPECT_EQ(tex1->WriteCode({{tex1->FindInput("sampler"), &sampler, nullptr, nullptr},
                             {tex1->FindInput("tex_coords"), &uv, nullptr, nullptr},
                             {tex1->FindInput("bias"), &lod, nullptr, nullptr}}),
            "tex1Dbias( diffuseSampler, float4( uv, 0.0, 0.0, lod ) )");
}

TEST_F(GpuProgramBuilderTest, ProgramTextOfAClump) {
  GPUProgramClump& clump = Clump(kTint);
  const HLSL_and_CG_GPUProgramLanguage& l = Language();
  EXPECT_EQ(l.StructureDeclaration("Tint_result", clump.Outputs()), "struct Tint_result\n{\n\tfloat4 result;\n};\n");
  EXPECT_EQ(l.ClumpInputs(clump), "float4 colour, float scale");
  EXPECT_EQ(l.InstanceName("Tint", 3), "Tint_instance_3");
  EXPECT_EQ(l.InstanceMemberName(clump, 1, "out"), "Tint_1_out");
  EXPECT_EQ(l.OperationInstanceName(clump, 5), "op_Tint_5");
  // A special operation leaves the number out, whereas the clump above gets its number 5 in the
  // name.
  EXPECT_EQ(l.OperationInstanceName(HLSL_and_CG_GPUProgramOpAdd(nullptr), 5), "op_add");
  EXPECT_EQ(l.SocketReference("", "uv"), "uv");
  EXPECT_EQ(l.CommentOpen() + l.CommentClose(), "/**/");
  EXPECT_EQ(l.ResultStructForChunk(clump), "struct Tint_resultStruct\n{\n\tfloat4 result;\n};\n");

  GPUProgramGraph graph;
  graph.clump = &clump;
  // The graph owns its instances through pointers, so the raw instance pointer kept by the
  // variable below stays good when the vector grows.
  graph.instances.push_back(std::make_unique<GPUProgramClumpInstance>(GPUProgramClumpInstance{&clump, 0}));
  // The same socket is both target and source because the graph's clump is also the one
  // instantiated. As target it is written Out.result, as source Tint_instance_0.result.
  graph.variables.push_back({clump.FindOutput("result"), clump.FindOutput("result"), graph.instances[0].get(), &clump});
  EXPECT_EQ(l.OutputFunctionBody(graph),
            "\t// Declare an instance of the output structure that will be filled with values and returned.\n"
            "\tTint_result Out;\n\tOut.result = Tint_instance_0.result;\n\t// return the output structure.\n\treturn Out;\n");
}

}  // namespace
}  // namespace XK
