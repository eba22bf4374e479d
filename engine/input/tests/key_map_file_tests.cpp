// Key-map files at and past their limits, and mutated files.

#include "engine/foundation/core/fatal.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/tests/input_fixture.h"

#include <random>
#include <string>

namespace XK::Test {
namespace {

// Feeds key-map text to the control wrapper, first with more entries than it keeps and then with
// randomly damaged text, and checks that loading still succeeds. The fixture swaps the fatal-error
// hooks for ones that record the title and return, so a test can assert that no fatal error was
// raised. Each test writes its text to a file and loads it against the two names here, whose
// positions are the control numbers used in the queries.
const char* const kMapNames[] = {"A", "B"};

std::string g_fatalTitle;

class KeyMapFileTest : public InputTest {
protected:
  // The hooks are replaced and the title cleared before Start, so a fatal error raised during
  // start-up is recorded too. The exit hook does nothing, which keeps the test process alive to
  // report the failure.
  void SetUp() override {
    InputTest::SetUp();
    m_saved = xk_Fatal_GetHooks();
    FatalHooks hooks = m_saved;
    hooks.showMessage = [](const char* title, const char*) { g_fatalTitle = title; };
    hooks.exitProcess = [](int) {};
    xk_Fatal_SetHooks(hooks);
    g_fatalTitle.clear();
    Start();
  }
  void TearDown() override {
    xk_Fatal_SetHooks(m_saved);
    InputTest::TearDown();
  }
  int Load(const std::string& text) {
    return xk_ControlWrapper_Initialise(WriteFile("map.txt", text).c_str(), kMapNames, 2);
  }

private:
  FatalHooks m_saved;
};

// Key names of distinct keyboard keys, from the key-name table.
std::vector<std::string> KeyboardKeyNames() {
  // Several names can share one code. The first name in table order is kept, so a line built from
  // this list never repeats a key.
  std::vector<std::string> names;
  std::vector<int> seen;
  for (int row = 0; row < kKeyNameCount; ++row) {
    const KeyName& k = xk_ControlWrapper_KeyNames()[row];
    if ((k.kind == kKeyKindKeyboard || k.kind == kKeyKindMouseButton) && k.code >= 0 &&
        std::find(seen.begin(), seen.end(), k.code) == seen.end()) {
      seen.push_back(k.code);
      names.push_back(k.name);
    }
  }
  return names;
}

TEST_F(KeyMapFileTest, BindingsAndKeysPastTheLimitsAreIgnored) {
  std::string text = "[A]\n";
  // Twelve one-key lines make twelve bindings, with PC_0 and PC_1 coming round again at 10 and 11.
  for (int i = 0; i < 12; ++i) {
    text += "PC_" + std::to_string(i % 10) + "\n";
  }
  text += "[B]\n";
  std::vector<std::string> keys = KeyboardKeyNames();
  // Commas join all twelve keys into one binding, so this section tests the limit on keys and not
  // the one on bindings.
  for (int i = 0; i < 12; ++i) {
    text += (i ? "," : "") + keys[i];
  }
  text += "\n";
  ASSERT_EQ(Load(text), kControllerMax);
  EXPECT_EQ(xk_ControlWrapper_GetBindingCount(0, 15), kControlBindingMax);
  ASSERT_EQ(xk_ControlWrapper_GetBindingCount(1, 0), 1);
  EXPECT_EQ(xk_ControlWrapper_GetBinding(1, 0, 0)->keyCount, kControlKeyMax);
  EXPECT_TRUE(g_fatalTitle.empty());
}

TEST_F(KeyMapFileTest, MutatedFilesLoadWithoutFaults) {
  const std::string seed =
      "// key map\n[A]\nPC_LCTRL,PC_Z\nXBOX_A\nLSTICK_X\nPC_MOUSE_LEFT\n[B]\nPC_SPACE,PC_MOUSE_ANY\nANY\n{ [A] }\n<TAG>\n";
  const char alphabet[] = "[]{}<>,_/ \n\r\tPCAZ0123456789LSTICK_XBOX";
  // The fixed seed repeats the same random sequence on each run, so the round number printed on
  // failure identifies the case.
  std::mt19937 random(1234);
  for (int round = 0; round < 400; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which appends on an insert; erase and overwrite check
      // for it. At most eight single-character erases cannot empty the seed text, so the modulo by
      // its size stays valid.
      size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
      case 0: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
      case 1: if (at < text.size()) text.erase(at, 1); break;
      case 2: if (at < text.size()) text[at] = static_cast<char>(random() % 256); break;
      case 3: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
      }
    }
    std::string path = WriteFile("mutated.txt", text);
    ASSERT_EQ(xk_ControlWrapper_Initialise(path.c_str(), kMapNames, 2), kControllerMax) << round;
    EXPECT_EQ(xk_ControlWrapper_LoadKeyMap(path.c_str(), static_cast<int>(random() % 16)), 0);
    for (int control = 0; control < 2; ++control) {
      for (int b = 0; b < xk_ControlWrapper_GetBindingCount(control, 0); ++b) {
        EXPECT_GT(xk_ControlWrapper_GetBinding(control, 0, b)->keyCount, 0);
      }
    }
    Frame();
    xk_ControlWrapper_IsTriggered(0, -1, nullptr);
  }
  EXPECT_TRUE(g_fatalTitle.empty());
}

} // namespace
} // namespace XK::Test
