// Clump descriptions and socket type resolution.
#include <gtest/gtest.h>

#include <string>

#include "engine/materials/gpu_program/shader_clump.h"

namespace XK {
namespace {

// Checks how clump descriptions are read or refused, and how a socket's "TYPE_OF" text is followed
// to a real type. Description parses an XML text, owns the resulting document and hands its first
// node to a clump. Since a clump keeps that node, each test declares its Description before the
// clump, so that the clump is destroyed first. The last test joins two clumps in a graph and
// resolves types through the graph's variables.
struct Description {
  // Freed by the destructor, so a Description must not be copied.
  XMLDocument* document = nullptr;
  explicit Description(const std::string& xml) {
    const std::string text = "<?xml version=\"1.0\"?>" + xml;
    document = xk_XML_LoadMemory(text.data(), int(text.size()));
  }
  ~Description() { xk_XML_Free(document); }
  // False stands for a text that did not parse as well as for a refused description, so the bad
  // cases below need well-formed XML to test what they name.
  bool Read(GPUProgramClump* clump) { return document && clump->Read(document, document->first); }
};

TEST(ShaderClump, ReadsItsItemsFromAttributesOrElements) {
  // Name, id and comment are child elements here, and the two inputs use one form each, so both
  // ways of writing an item are read in one description.
  Description d(
      "<Clump><Name>Blend</Name><Comment>mixes two colours</Comment><ClumpID>7</ClumpID>"
      "<Input Name=\"a\" Type=\"FLOAT 4\"/><Input><Name>b</Name><Type>TYPE_OF a</Type><Optional>no</Optional></Input>"
      "<Output Name=\"mixed\" Type=\"TYPE_OF a\"/><Code>return lerp(a, b, 0.5);</Code></Clump>");
  GPUProgramClump clump(nullptr);
  ASSERT_TRUE(d.Read(&clump));
  EXPECT_EQ(clump.GetName(), "Blend");
  EXPECT_EQ(clump.Comment(), "mixes two colours");
  EXPECT_EQ(clump.ClumpId(), 7);
  EXPECT_TRUE(clump.HasCode());
  EXPECT_EQ(clump.Code(), "return lerp(a, b, 0.5);");
  EXPECT_TRUE(clump.Node());
  ASSERT_EQ(clump.Inputs().size(), 2u);
  const GPUProgramLinkSocket* a = clump.Inputs()[0].get();
  EXPECT_FALSE(a->optional);
  const GPUProgramLinkSocket* b = clump.Inputs()[1].get();
  EXPECT_EQ(b->type, "TYPE_OF a");
  EXPECT_TRUE(b->optional);  // present, whatever its value
  ASSERT_EQ(clump.Outputs().size(), 1u);
  const GPUProgramLinkSocket* out = clump.Outputs()[0].get();
  EXPECT_FALSE(out->input);
  // Outputs count as optional although the description does not say so.
  EXPECT_TRUE(out->optional);
  std::string type;
  // The text comes back as written; following "TYPE_OF" is left to xk_Clump_ResolveTypeOf.
  EXPECT_TRUE(xk_Clump_GetInputType(&clump, "b", &type));
  EXPECT_EQ(type, "TYPE_OF a");
  // "mixed" exists, but as an output, and only inputs are searched.
  EXPECT_FALSE(xk_Clump_GetInputType(&clump, "mixed", &type));
}

TEST(ShaderClump, BadDescriptionsMakeNoClump) {
  struct Case { const char* name; const char* xml; };
  // Each description breaks one rule and keeps the others, so a failure points at a single check.
  // An empty input name counts as a missing one, and "one" does not pass as an id above 0.
  const Case cases[] = {
      {"no name", "<Clump ClumpID=\"1\"><Code>x</Code></Clump>"},
      {"id 0", "<Clump Name=\"A\" ClumpID=\"0\"><Code>x</Code></Clump>"},
      {"id not a number", "<Clump Name=\"A\" ClumpID=\"one\"><Code>x</Code></Clump>"},
      {"no id", "<Clump Name=\"A\"><Code>x</Code></Clump>"},
      {"input without name", "<Clump Name=\"A\" ClumpID=\"1\"><Input Type=\"FLOAT\"/><Code>x</Code></Clump>"},
      {"input with empty name", "<Clump Name=\"A\" ClumpID=\"1\"><Input Name=\"\"/><Code>x</Code></Clump>"},
      {"output without name", "<Clump Name=\"A\" ClumpID=\"1\"><Output Type=\"FLOAT\"/><Code>x</Code></Clump>"},
      {"no code", "<Clump Name=\"A\" ClumpID=\"1\"></Clump>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Description d(c.xml);
    GPUProgramClump clump(nullptr);
    EXPECT_FALSE(d.Read(&clump));
    // All cases but the last do contain code, so a refused description must not leave the clump
    // claiming to have any.
    EXPECT_FALSE(clump.HasCode());
  }
  GPUProgramClump clump(nullptr);
  EXPECT_FALSE(clump.Read(nullptr, nullptr));
}

// The graph's clump reads "TYPE_OF a"; variable a comes from an instance's output typed
// "TYPE_OF b"; variable b comes from a socket typed "FLOAT 3".
TEST(ShaderClump, TypeOfFollowsTheVariablesToTheirSource) {
  Description main("<Clump Name=\"Main\" ClumpID=\"1\"><Input Name=\"x\" Type=\"TYPE_OF a\"/>"
                   "<Input Name=\"seed\" Type=\"FLOAT 3\"/><Input Name=\"plain\" Type=\"HALF 2\"/>"
                   "<Input Name=\"lost\" Type=\"TYPE_OF nowhere\"/><Input Name=\"loop\" Type=\"TYPE_OF loop\"/>"
                   "<Code>x</Code></Clump>");
  Description inner("<Clump Name=\"Inner\" ClumpID=\"2\"><Input Name=\"in\" Type=\"ANY\"/>"
                    "<Output Name=\"out\" Type=\"TYPE_OF b\"/><Code>x</Code></Clump>");
  GPUProgramClump mainClump(nullptr), innerClump(nullptr);
  ASSERT_TRUE(main.Read(&mainClump) && inner.Read(&innerClump));
  GPUProgramGraph graph;
  graph.clump = &mainClump;
  graph.instances.push_back(std::make_unique<GPUProgramClumpInstance>(GPUProgramClumpInstance{&innerClump, 0}));
  // The target sockets have empty types, so an answer can only come from the source each variable
  // is joined to.
  const GPUProgramLinkSocket a(nullptr, "", "a", true, false), b(nullptr, "", "b", true, false);
  const GPUProgramLinkSocket loop(nullptr, "", "loop", true, false);
  graph.variables.push_back({&a, innerClump.FindOutput("out"), graph.instances[0].get(), &innerClump});
  graph.variables.push_back({&b, mainClump.FindInput("seed"), nullptr, nullptr});
  // The source's type is "TYPE_OF loop", which leads back to this same variable and makes the
  // circle tested below.
  graph.variables.push_back({&loop, mainClump.FindInput("loop"), nullptr, nullptr});
  std::string type;
  // Two variables are passed on the way: x asks for a, whose source asks for b, whose source is
  // seed with FLOAT 3.
  ASSERT_TRUE(xk_Clump_ResolveTypeOf(&graph, "x", &type));
  EXPECT_EQ(type, "FLOAT 3");
  // A type without "TYPE_OF" is returned unchanged and needs no variable.
  ASSERT_TRUE(xk_Clump_ResolveTypeOf(&graph, "plain", &type));
  EXPECT_EQ(type, "HALF 2");
  // Three ways to fail: "nowhere" is no variable, "loop" must be noticed as a circle instead of
  // being followed forever, and "missing" is no input of the clump.
  EXPECT_FALSE(xk_Clump_ResolveTypeOf(&graph, "lost", &type));
  EXPECT_FALSE(xk_Clump_ResolveTypeOf(&graph, "loop", &type));
  EXPECT_FALSE(xk_Clump_ResolveTypeOf(&graph, "missing", &type));
  // Variables are found by the name of their target socket, b, and not by that of their source,
  // seed.
  EXPECT_EQ(graph.FindVariable("b")->source, mainClump.FindInput("seed"));
}

}  // namespace
}  // namespace XK
