// A text that does not compile is logged once, with what it belongs to and the compiler's
// message, however often it is asked for.
#include <gtest/gtest.h>

#include <string>

#include "engine/materials/shaders/tests/shader_test_device.h"
#include "testsupport/log_capture.h"

namespace XK::Test {
namespace {

using ShaderCompileLog = ShaderDeviceTest;

TEST_F(ShaderCompileLog, AFailingTextIsLoggedOnceWithItsSubjectAndTheCompilersMessage) {
  const LogCapture capture(Dir().Path().string());
  {
    const ShaderCompileSubject subject("Broken_Board pass 0");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(xk_PixelShader_FindOrCompile("float4 ps_main() : COLOR { return NoSuchPixelFunction(); }", 0, 0).id, 0u);
      EXPECT_EQ(xk_CompileVertexShader("float4 vsmain() : POSITION { return NoSuchVertexFunction(); }").id, 0u);
    }
  }
  EXPECT_EQ(xk_Shader_CompileCounters().failures, 4u) << "the pixel failure is cached, the vertex one is not";
  const std::string log = capture.Read();
  EXPECT_EQ(Occurrences(log, "the pixel program of [Broken_Board pass 0] does not compile: "), 1u) << log;
  EXPECT_EQ(Occurrences(log, "the vertex program of [Broken_Board pass 0] does not compile: "), 1u) << log;
  EXPECT_NE(log.find("NoSuchPixelFunction"), std::string::npos) << log;
  EXPECT_NE(log.find("NoSuchVertexFunction"), std::string::npos) << log;
}

}  // namespace
}  // namespace XK::Test
