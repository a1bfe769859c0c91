// The editor's window functions against a real X server (scripts/test starts a virtual one): a
// JUCE window stands in for the host's window.
#include "GUI/EditorWindowFunctions.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

// JUCE's Linux message loop step (juce_linux_Messaging.cpp), which the tests call to let the
// window system's messages through without a modal loop.
namespace juce { bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages); }

using namespace Orvessa::WrapperLib;

namespace {

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // In a plug-in JUCE leaves X errors to the host; this test program is the host. Without a
        // window manager some of JUCE's window-manager queries fail harmlessly.
        juce::XWindowSystem::getInstance();
        mOldHandler = juce::X11Symbols::getInstance()->xSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        mHost = std::make_unique<juce::Component>();
        mHost->setBounds(100, 100, 300, 200);
        mHost->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mHost->setVisible(true);
        Settle();
        mEditor = std::make_unique<juce::Component>();
        mEditor->setSize(800, 600);
        mChild = std::make_unique<juce::Component>();
        mChild->setBounds(0, 0, 10, 10);
        mChild->setWantsKeyboardFocus(true);
        mEditor->addAndMakeVisible(*mChild);
    }

    void TearDown() override
    {
        if (mJuce == nullptr)
            return; // skipped
        mChild.reset();
        mEditor.reset();
        mHost.reset();
        juce::X11Symbols::getInstance()->xSetErrorHandler(mOldHandler);
        mJuce.reset();
    }

    void* HostHandle() const { return mHost->getPeer()->getNativeHandle(); }

    static ::Display* Display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    static void Settle()
    {
        juce::X11Symbols::getInstance()->xSync(Display(), False);
        for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
        {
        }
        juce::X11Symbols::getInstance()->xSync(Display(), False);
    }

    std::pair<unsigned int, unsigned int> SizeOf(void* handle) const
    {
        Settle();
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        juce::X11Symbols::getInstance()->xGetGeometry(Display(), static_cast<::Window>(reinterpret_cast<uintptr_t>(handle)), &root, &x, &y, &w,
                                                      &h, &border, &depth);
        return { w, h };
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
    XErrorHandler mOldHandler = nullptr;
    std::unique_ptr<juce::Component> mHost;
    std::unique_ptr<juce::Component> mEditor;
    std::unique_ptr<juce::Component> mChild;
};

} // namespace

TEST_F(EditorWindow, TheEditorIsEmbeddedInTheHostWindowAndShown)
{
    EXPECT_EQ(AttachComponentToHostView(*mEditor, HostHandle(), "AnyHost"), HostHandle());
    Settle();
    ASSERT_NE(mEditor->getPeer(), nullptr);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    juce::X11Symbols::getInstance()->xQueryTree(Display(), static_cast<::Window>(reinterpret_cast<uintptr_t>(mEditor->getPeer()->getNativeHandle())),
                                               &root, &parent, &children, &count);
    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree(children);
    EXPECT_EQ(reinterpret_cast<void*>(parent), HostHandle());
    EXPECT_TRUE(mEditor->isVisible());
    EXPECT_TRUE(IsEditorWindowVisible(*mEditor, HostHandle(), true));
    EXPECT_TRUE(IsEditorWindowVisible(*mEditor, mEditor->getPeer()->getNativeHandle(), false));
}

TEST_F(EditorWindow, WithoutAHostWindowTheEditorMovesToTheOriginExceptInMixbus)
{
    mEditor->setTopLeftPosition(40, 30);
    AttachComponentToHostView(*mEditor, nullptr, "Mixbus32C");
    ASSERT_NE(mEditor->getPeer(), nullptr);
    EXPECT_EQ(mEditor->getPeer()->getBounds().getPosition(), juce::Point<int>(40, 30));
    mEditor->removeFromDesktop();
    mEditor->setTopLeftPosition(40, 30);
    AttachComponentToHostView(*mEditor, nullptr, "Bitwig Studio");
    ASSERT_NE(mEditor->getPeer(), nullptr);
    EXPECT_EQ(mEditor->getPeer()->getBounds().getPosition(), juce::Point<int>(0, 0));
}

TEST_F(EditorWindow, TheHostWindowGrowsByTheDifferenceWhateverItsOwnSize)
{
    AttachComponentToHostView(*mEditor, HostHandle(), "AnyHost");
    ASSERT_EQ(SizeOf(HostHandle()), std::make_pair(300u, 200u));
    ResizeHostView(HostHandle(), *mEditor, 1000, 700);
    EXPECT_EQ(SizeOf(HostHandle()), std::make_pair(500u, 300u));
    ResizeHostView(nullptr, *mEditor, 1000, 700); // nothing
    ResizeHostView(HostHandle(), *mEditor, 100, 100); // never below 1 x 1
    EXPECT_EQ(SizeOf(HostHandle()), std::make_pair(1u, 1u));
}

TEST_F(EditorWindow, AnUnmappedWindowHidesTheEditorEvenWhenItIsShowing)
{
    AttachComponentToHostView(*mEditor, HostHandle(), "AnyHost");
    Settle();
    ASSERT_TRUE(mEditor->isShowing());
    juce::X11Symbols::getInstance()->xUnmapWindow(Display(), static_cast<::Window>(reinterpret_cast<uintptr_t>(HostHandle())));
    Settle();
    EXPECT_TRUE(mEditor->isShowing());
    EXPECT_FALSE(IsEditorWindowVisible(*mEditor, HostHandle(), true));
    EXPECT_FALSE(IsEditorWindowVisible(*mEditor, mEditor->getPeer()->getNativeHandle(), false));
    // Without a window the showing test alone decides.
    EXPECT_TRUE(IsEditorWindowVisible(*mEditor, nullptr, false));
    mEditor->setVisible(false);
    EXPECT_FALSE(IsEditorWindowVisible(*mEditor, nullptr, false));
}

TEST_F(EditorWindow, WithoutAWindowTheKeyTestFollowsJuceFocus)
{
    AttachComponentToHostView(*mEditor, HostHandle(), "AnyHost");
    Settle();
    EXPECT_FALSE(IsEditorWindowKey(*mEditor, nullptr, false));
    mChild->grabKeyboardFocus();
    Settle();
    if (juce::Component::getCurrentlyFocusedComponent() != mChild.get())
        GTEST_SKIP() << "the X server gave the window no keyboard focus";
    EXPECT_TRUE(IsEditorWindowKey(*mEditor, nullptr, false));
    juce::Component other;
    EXPECT_FALSE(IsEditorWindowKey(other, nullptr, false));
}

TEST_F(EditorWindow, WithAWindowTheKeyTestAsksTheServerWhereTheFocusIs)
{
    AttachComponentToHostView(*mEditor, HostHandle(), "AnyHost");
    Settle();
    const ::Window host = static_cast<::Window>(reinterpret_cast<uintptr_t>(HostHandle()));
    juce::X11Symbols::getInstance()->xSetInputFocus(Display(), host, RevertToParent, CurrentTime);
    Settle();
    EXPECT_TRUE(IsEditorWindowKey(*mEditor, HostHandle(), true));
    EXPECT_TRUE(IsEditorWindowKey(*mEditor, mEditor->getPeer()->getNativeHandle(), false));
    juce::X11Symbols::getInstance()->xSetInputFocus(Display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    Settle();
    EXPECT_FALSE(IsEditorWindowKey(*mEditor, HostHandle(), true));
}
