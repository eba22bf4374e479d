#include "engine/script/tests/script_test_support.h"

namespace XK::Test {

TEST_F(ScriptHostTest, PrintsThroughTheChannel)
{
    EXPECT_EQ(Output("print(1, nil, true)"), "1\tnil\ttrue\n");
}

}  // namespace XK::Test
