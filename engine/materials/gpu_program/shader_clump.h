#pragma once
// Shader clumps: named building blocks of the GPU program builder, a piece of code with typed
// input and output link sockets, read from an XML description:
//
//   <Clump> <Name>Tint</Name> <Comment>...</Comment>
//     <Input Name="colour" Type="FLOAT 4" /> <Input Name="scale" Type="TYPE_OF colour" Optional="" />
//     <ClumpID>3</ClumpID> <Output Name="result" Type="FLOAT 4" /> <Code>...</Code> </Clump>
//
// Every item may be an attribute or a child element of its node; texts are read up to 1023
// characters. Socket types are a data type ("FLOAT", "HALF", "INT", "BOOL", "TEXTURE", "SAMPLER"
// with optional rows and columns, or "ANY") or "TYPE_OF" and the name of another socket or
// program variable, whose type they take.
//
// Threads: the caller's; a clump keeps the description's node, so the document must outlive it.

#include <memory>
#include <string>

#include "engine/foundation/data/xml.h"
#include "engine/materials/gpu_program/gpu_program.h"

namespace XK {

class GPUProgramClump : public IGPUProgramOperation {
 public:
  explicit GPUProgramClump(GPUProgramContext* owner) : IGPUProgramOperation(owner) {}
  bool IsSpecial() const override { return false; }

  // Reads a description; false (the clump then unusable) when the node is missing, the name is
  // missing, an input has no name, the id is missing or not above 0, an output has no name, or
  // the code is missing.
  bool Read(XMLDocument* document, XMLElement* node);

  const std::string& Comment() const { return m_comment; }
  int ClumpId() const { return m_clumpId; }
  bool HasCode() const { return m_hasCode; }
  const XMLElement* Node() const { return m_node; }

 private:
  std::string m_comment;
  int m_clumpId = 0;
  bool m_hasCode = false;
  XMLElement* m_node = nullptr;
};

// The type text of a clump's input; false when the clump has no input of that name.
bool xk_Clump_GetInputType(const GPUProgramClump* clump, const std::string& inputName, std::string* type);
// The type text of an input of the graph's clump, following "TYPE_OF" through the program's
// variables; false when a name is not found (or the chain runs in a circle).
bool xk_Clump_ResolveTypeOf(const GPUProgramGraph* graph, const std::string& socketName, std::string* type);

}  // namespace XK
