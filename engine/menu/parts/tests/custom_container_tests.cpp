// The custom container hands a frame's work to its content and passes the content's events to the
// item's "on_event" handler; container and content let go of each other when either goes.
#include "engine/menu/parts/custom_container.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/viewport.h"

#include <memory>
#include <string>

namespace XK::Test {

namespace {

// A content that records what its container hands it. It is a Lua class as well, so that scripts
// can pass it to set_content and get it back.
class TestContent final : public CLuaClass<TestContent>, public ILubeContent {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<TestContent> kLuaMethods[];

    // Pushes this same object, which lets a script compare the result of get_content with the
    // global it passed in.
    void PushToScript(IStack& stream) override { PushObject(stream, this); }
    void Update() override { ++updates; }
    void Render(const xkM23&, float w, float h, std::uint32_t a) override
    {
        width = w;
        height = h;
        alpha = a;
    }
    // Both input answers are true, so they differ from the false a container gives when it has no
    // content.
    bool HandleInput(ILubeInput*) override { return true; }
    bool HitTest(float, float, ILubeInput*) override { return true; }
    void SetEventHandler(ILubeContentEventHandler* given) override
    {
        handler = given;
        // Counts calls that pass null too, so a count of 0 means the content was never approached
        // at all.
        ++handlerCalls;
    }
    // Raises an event whose name lives only for the call.
    void Raise(const char* name)
    {
        const std::string passing = name;
        if (handler)
            handler->OnContentEvent(passing.c_str());
    }

    ILubeContentEventHandler* handler = nullptr;
    int handlerCalls = 0;
    int updates = 0;
    float width = 0.0f, height = 0.0f;
    std::uint32_t alpha = 0;
};

const char* const TestContent::kLuaTypeName = "TestContent";
// The null row ends the table; the content has no script methods of its own.
const LuaMethodRow<TestContent> TestContent::kLuaMethods[] = {{nullptr, nullptr}};

// Builds one menu with two items: "C", whose script has an on_event handler, and "Quiet", whose
// script has none. Each makes a custom container, known to scripts as `box` and `quiet`, and the
// two contents are the globals `content` and `other`.
class CustomContainer : public MenuTest {
protected:
    CustomContainer()
    {
        list[0] = &viewport;
        viewport.width = 1280;
        viewport.height = 720;
        lube.SetViewports(list, 1);
        // Comes before Expose, which pushes objects of this class to the scripts.
        TestContent::Register(lube.GetRootHost()->GetState().GetLuaState());
        for (auto& content : contents) {
            content = std::make_unique<TestContent>();
        }
        Expose("content", contents[0].get());
        Expose("other", contents[1].get());
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor. The script's on_event writes 'box' when the id is the box's
        // part id and the bare id otherwise, so a wrong sender shows in the text.
        EXPECT_EQ(Run(R"(
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "C", w = 300, h = 200 }, { script = "Quiet" } }) end
            events = {}
            C = {}
            function C.initialise(item, menu) box = item:create_custom_container() box:set_size(120, 80) end
            function C.on_event(item, menu, id, name) events[#events + 1] = (id == box:get_part_id() and 'box' or id) .. ':' .. name end
            Quiet = {}
            function Quiet.initialise(item, menu) quiet = item:create_custom_container() end
            ui:push(ui:create_menu("M", {}))
        )"),
                  "nil");
        // The cast is unchecked and relies on the box being the first part that the first item's
        // script creates.
        container = static_cast<CLubeMIPCustomContainer*>(lube.Menus()[0]->Items()[0]->Root().Children()[0]);
    }
    // Shuts the menus down while the contents still exist: members are destroyed after this body,
    // so the containers go first.
    ~CustomContainer() override { lube.Shutdown(); }

    void Expose(const char* name, TestContent* content)
    {
        TestContent::PushObject(lube.GetMenuHost()->GetStack(), content);
        lua_setglobal(L, name);
    }
    // Empties the list as it reads it, so each call gives the events since the previous one.
    std::string Events() { return Run("local text = table.concat(events, ' ') events = {} return text"); }

    Viewport viewport{};
    Viewport* list[1] = {};
    // Held by pointer so that a test can destroy one content early with reset().
    std::unique_ptr<TestContent> contents[2];
    CLubeMIPCustomContainer* container = nullptr;
};

TEST_F(CustomContainer, ContentIsSetReadAndDetached)
{
    EXPECT_EQ(Run("return tostring(box:get_content())"), "nil");
    EXPECT_EQ(Run("box:set_content(content) return tostring(box:get_content() == content)"), "true");
    EXPECT_EQ(container->GetContent(), contents[0].get());
    EXPECT_EQ(Run("box:set_content(nil) return tostring(box:get_content())"), "nil");
    // Three kinds of wrong argument follow: a number detaches the content, a plain table raises an
    // error, and a real object that is not a content leaves the container with none.
    EXPECT_EQ(Run("box:set_content(content) box:set_content(5) return tostring(box:get_content())"), "nil")
        << "a value that is not an object detaches";
    EXPECT_NE(Run("box:set_content({}) return 1").find("Invalid object reference passed to C++"), std::string::npos);
    EXPECT_EQ(Run("box:set_content(box) return tostring(box:get_content())"), "nil") << "a part is no content";
}

TEST_F(CustomContainer, FrameWorkGoesToTheContent)
{
    EXPECT_FALSE(container->HandleInput(nullptr)) << "inert without content";
    EXPECT_FALSE(container->HitTest(1.0f, 1.0f, nullptr));
    Run("box:set_content(content)");
    Frame();
    const TestContent& content = *contents[0];
    EXPECT_EQ(content.updates, 1);
    // The size is the one the script gave the box, 120 by 80, not the item's 300 by 200.
    EXPECT_EQ(content.width, 120.0f);
    EXPECT_EQ(content.height, 80.0f);
    EXPECT_EQ(content.alpha, 255u);
    EXPECT_TRUE(container->HandleInput(nullptr));
    EXPECT_TRUE(container->HitTest(1.0f, 1.0f, nullptr));
}

TEST_F(CustomContainer, EventsReachOnEventOnceInTheOrderRaised)
{
    Run("box:set_content(content) quiet:set_content(other)");
    EXPECT_EQ(contents[0]->handler, nullptr) << "the handler is given in the post-update";
    // The first frame's post-update hands over the handler, so nothing can be raised before it.
    Frame();
    ASSERT_EQ(contents[0]->handler, container);
    // Raising only queues the event. The script sees it in the next frame, which is why Events()
    // is still empty right after both calls.
    contents[0]->Raise("opened");
    contents[0]->Raise("picked");
    EXPECT_EQ(Events(), "");
    Frame();
    EXPECT_EQ(Events(), "box:opened box:picked") << "names copied when raised, sent with the part id";
    Frame();
    EXPECT_EQ(Events(), "") << "not sent again";
    EXPECT_EQ(contents[1]->handlerCalls, 0) << "an item without on_event never runs the post-update";

    // The queue is empty at this point and no frame runs in between, so of the kMaxQueuedEvents +
    // 10 events raised, ten find no room and are dropped.
    for (std::size_t i = 0; i < CLubeMIPCustomContainer::kMaxQueuedEvents + 10; ++i)
        contents[0]->Raise("flood");
    EXPECT_EQ(container->QueuedEvents().size(), CLubeMIPCustomContainer::kMaxQueuedEvents);
}

TEST_F(CustomContainer, ContainerAndContentLetGoOfEachOther)
{
    Run("box:set_content(content)");
    Frame();
    // Taking the handler from the old content happens at once, inside set_content, while the new
    // content has to wait for the next frame.
    Run("box:set_content(other)");
    EXPECT_EQ(contents[0]->handler, nullptr) << "the replaced content loses its handler";
    Frame();
    EXPECT_EQ(contents[1]->handler, container);

    contents[1].reset();
    EXPECT_EQ(container->GetContent(), nullptr) << "a destroyed content leaves the container";
    // A frame with the content gone: the container has to skip its work instead of calling a
    // destroyed object.
    Frame();
    EXPECT_EQ(Run("return tostring(box:get_content())"), "nil");

    // One content in two containers. The box becomes its handler, as Quiet has no on_event, but
    // both hold a pointer to it.
    Run("box:set_content(content) quiet:set_content(content)");
    Frame();
    // Taken out of the item first, so that the item no longer refers to the container when the
    // test deletes it.
    lube.Menus()[0]->Items()[0]->Root().RemovePart(container);
    delete container;
    EXPECT_EQ(contents[0]->handler, nullptr) << "a destroyed container takes its handler back";
    contents[0].reset();
    Frame();
    EXPECT_EQ(Run("return tostring(quiet:get_content())"), "nil") << "every container of a destroyed content";
}

TEST_F(CustomContainer, SetCentredPivotsAboutTheCentre)
{
    // The origin becomes half the new size, 200 / 2 = 100 and 100 / 2 = 50, and the position moves
    // by the same amount from 0,0. The top left corner therefore stays where it was: 100 - 100 = 0
    // and 50 - 50 = 0.
    EXPECT_EQ(Run("box:set_centred(200, 100) "
                  "local ox, oy = box:get_origin() local x, y = box:get_position() local w, h = box:get_size() "
                  "return table.concat({ ox, oy, x, y, w, h }, ',')"),
              "100,50,100,50,200,100");
    // The size is still 200 by 100 when the change starts, so the origin is 100,50 and not the
    // 200,150 that half the target would give.
    EXPECT_EQ(Run("box:set_centred(400, 300, 1) local ox, oy = box:get_origin() return ox .. ',' .. oy"), "100,50")
        << "a timed change centres on the size it starts from";
}

}  // namespace

}  // namespace XK::Test
