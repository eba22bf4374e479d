// A text that does not compile is logged once, with what it belongs to and the compiler's
// message, however often it is asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/log.h"
#include "engine/materials/shaders/tests/shader_test_device.h"

namespace XK::Test {
namespace {

using ShaderCompileLog = ShaderDeviceTest;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(ShaderCompileLog, AFailingTextIsLoggedOnceWithItsSubjectAndTheCompilersMessage) {
  xk_UserDir_Set(Dir().Path().string().c_str());
  xk_Log_Close();  // the next line opens the log in this test's user directory
  {
    const ShaderCompileSubject subject("Broken_Board pass 0");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(xk_PixelShader_FindOrCompile("float4 ps_main() : COLOR { return NoSuchPixelFunction(); }", 0, 0).id, 0u);
      EXPECT_EQ(xk_CompileVertexShader("float4 vsmain() : POSITION { return NoSuchVertexFunction(); }").id, 0u);
    }
  }
  EXPECT_EQ(xk_Shader_CompileCounters().failures, 4u) << "the pixel failure is cached, the vertex one is not";
  xk_Log_Close();
  std::ifstream file(xk_Log_Path());
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string log = contents.str();
  xk_UserDir_Set(nullptr);
  EXPECT_EQ(Occurrences(log, "the pixel program of [Broken_Board pass 0] does not compile: "), 1u) << log;
  EXPECT_EQ(Occurrences(log, "the vertex program of [Broken_Board pass 0] does not compile: "), 1u) << log;
  EXPECT_NE(log.find("NoSuchPixelFunction"), std::string::npos) << log;
  EXPECT_NE(log.find("NoSuchVertexFunction"), std::string::npos) << log;
}

}  // namespace
}  // namespace XK::Test
