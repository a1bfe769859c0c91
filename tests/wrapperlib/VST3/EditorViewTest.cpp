// The editor view as a host drives it: its size negotiation, the host's frame and run loop, and,
// on the test script's X server, the editor embedded in a host window, opened and closed again
// and again while another thread processes audio.

// X11's types for the error handler and the window tree; its macros stay out of what follows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always

#include "EditorTestSupport.h"

#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"
#include "wrapperlib/src/VST3/ControllerAAXEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "support/MessageLoop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace EditorViewTest {

using namespace EditorTest;

// A host's frame: records what the view asks of it and, as a host does, answers a resize with
// the view's onSize. Its run loop only records the timers registered with it.
class RecordingFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    explicit RecordingFrame(bool offersRunLoop) : mOffersRunLoop(offersRunLoop) {}
    virtual ~RecordingFrame() = default;

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        resizes.emplace_back(newSize->getWidth(), newSize->getHeight());
        return view->onSize(newSize);
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        return kNotImplemented;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kNotImplemented; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        timers.emplace_back(handler, milliseconds);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override
    {
        ++unregistered;
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
        QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
        if (mOffersRunLoop)
            QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on the test's stack.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::pair<int, int>> resizes;
    // Kept alive here, as a host's loop may hold a handler past its unregistering.
    std::vector<std::pair<IPtr<Linux::ITimerHandler>, Linux::TimerInterval>> timers;
    int unregistered = 0;

private:
    bool mOffersRunLoop;
};

class EditorView : public ControllerEditor
{
};

TEST_F(EditorView, TakesItsSizeFromTheRootAndRefusesParentsItCannotEmbedIn)
{
    auto controller = Start();
    {
        // Without a root there is no size to give or to hold to.
        IPtr<JucedBaseView> bare(new JucedBaseView(*controller, nullptr, nullptr, nullptr, false), false);
        ViewRect untouched(1, 2, 3, 4);
        EXPECT_EQ(bare->getSize(&untouched), kResultFalse);
        EXPECT_EQ(bare->checkSizeConstraint(&untouched), kResultFalse);
        EXPECT_EQ(std::make_pair(untouched.left, untouched.bottom), std::make_pair(1, 4));
    }
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    const JucedViewComp& root = *controller->GetRootComponent();

    const std::vector<std::pair<const char*, tresult>> types = {
        { kPlatformTypeX11EmbedWindowID, kResultTrue }, { "NSView", kResultFalse }, { "HIView", kResultFalse },
        { kPlatformTypeHWND, kResultFalse },           { nullptr, kResultFalse },
    };
    for (const auto& [type, supported] : types)
        EXPECT_EQ(view.view->isPlatformTypeSupported(type), supported) << (type != nullptr ? type : "null");

    int window = 0;
    const std::vector<std::tuple<void*, const char*, std::string>> refused = {
        { nullptr, kPlatformTypeX11EmbedWindowID, "JucedBaseView::attached called with a null parent." },
        { &window, kPlatformTypeHWND, "JucedBaseView::attached called with unsupported type HWND" },
    };
    for (const auto& [parent, type, logged] : refused)
    {
        mLog.Clear();
        EXPECT_EQ(view.view->attached(parent, type), kResultFalse) << logged;
        EXPECT_TRUE(LoggedAny(mLog.Texts("error"), logged)) << ::testing::PrintToString(mLog.Texts("error"));
        EXPECT_FALSE(view.Juced()->isOnDesktop());
        EXPECT_FALSE(controller->IsSlotGuiVisible(0));
    }

    EXPECT_EQ(view.view->canResize(), kResultFalse);
    EXPECT_EQ(view.view->getSize(nullptr), kResultFalse);
    EXPECT_EQ(view.view->onSize(nullptr), kResultTrue);
    EXPECT_EQ(view.view->checkSizeConstraint(nullptr), kResultFalse);

    // The host's offsets never reach the size the view reports.
    ViewRect hostSize(10, 20, 10 + 350, 20 + 250);
    EXPECT_EQ(view.view->onSize(&hostSize), kResultTrue);
    EXPECT_EQ(view.Juced()->GetRect().left, 10);
    ViewRect size;
    ASSERT_EQ(view.view->getSize(&size), kResultTrue);
    EXPECT_EQ(std::make_tuple(size.left, size.top, size.right, size.bottom), std::make_tuple(0, 0, 350, 250));
    EXPECT_EQ(std::make_pair(root.getWidth(), root.getHeight()), std::make_pair(350, 250));

    // Whatever size the host proposes, the editor's stands at the proposed corner.
    ViewRect proposed(5, 6, 7, 8);
    ASSERT_EQ(view.view->checkSizeConstraint(&proposed), kResultTrue);
    EXPECT_EQ(std::make_tuple(proposed.left, proposed.top, proposed.right, proposed.bottom),
              std::make_tuple(5, 6, 5 + 350, 6 + 250));
}

TEST_F(EditorView, AGrowingEditorAsksTheHostsFrameAndTheHostsRunLoopPacesTheViewTimer)
{
    auto controller = Start();
    for (const bool offersRunLoop : { false, true })
    {
        SCOPED_TRACE(offersRunLoop);
        RecordingFrame frame(offersRunLoop);
        {
            HostView view(controller->createView(Vst::ViewType::kEditor));
            ASSERT_NE(view.view, nullptr);
            ASSERT_EQ(view.view->setFrame(&frame), kResultTrue);
            EXPECT_EQ(view.Juced()->IsTimerOnHostRunLoop(), offersRunLoop);
            ASSERT_EQ(frame.timers.size(), offersRunLoop ? 1u : 0u);

            JucedViewComp& root = *controller->GetRootComponent();
            CallSlot(root, "ZoomOut");
            ASSERT_FALSE(frame.resizes.empty());
            EXPECT_EQ(frame.resizes.back(), std::make_pair(root.getWidth(), root.getHeight()));
            ViewRect size;
            ASSERT_EQ(view.view->getSize(&size), kResultTrue);
            EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), frame.resizes.back());
            EXPECT_EQ(view.Juced()->getWidth(), root.getWidth());

            if (!offersRunLoop)
                continue;
            // Each tick of the host's loop polls the window: a view in no window is not seen.
            controller->SetGuiVisible(true);
            ASSERT_EQ(Reserved(*controller, "GUI Visible"), std::optional<float>(1.0f));
            EXPECT_EQ(frame.timers[0].second, static_cast<Linux::TimerInterval>(JucedBaseView::kViewTimerMs));
            frame.timers[0].first->onTimer();
            EXPECT_FALSE(view.Juced()->IsEditorVisible());
            EXPECT_EQ(Reserved(*controller, "GUI Visible"), std::optional<float>(0.0f));
        }
        // The view lets the loop go with it; a late tick finds nothing to poll.
        EXPECT_EQ(frame.unregistered, offersRunLoop ? 1 : 0);
        if (offersRunLoop)
            frame.timers[0].first->onTimer();
    }
}

TEST_F(EditorView, TheEndOfAnEarlierViewLeavesTheControllerItsCurrentOne)
{
    auto controller = Start();
    HostView first(controller->createView(Vst::ViewType::kEditor));
    HostView second(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(second.view, nullptr);
    EXPECT_EQ(controller->GetEditorView(), second.Juced());
    first.Release();
    EXPECT_EQ(controller->GetEditorView(), second.Juced());
    EXPECT_EQ(controller->GetRootComponent()->GetView(), second.Juced());
    EXPECT_EQ(second.Juced()->getChildComponent(0), controller->GetRootComponent());
}

// ---- under the AAX wrapper -----------------------------------------------------------------------

// Controllers are not needed to tell which parameters a control is bound to.
class NoControllers : public DUI::IParameterControllerGenerator
{
public:
    DuzeZeroduzOze::IParameterController* GetParameterController(uint32_t, DUI::SmartComponent*, DUI::IViewControlled*) override
    {
        return nullptr;
    }
    void ChangeParameterControllerId(DuzeZeroduzOze::IParameterController*, uint32_t) override {}
    DuzeZeroduzOze::IPresetManager* GetPresetManager() override { return nullptr; }
};
NoControllers gNoControllers;

// A control bound to parameters, as the editor description makes them.
class BoundControl : public DUI::SmartComponent, public DUI::IViewControlled
{
public:
    explicit BoundControl(const std::vector<uint32_t>& ids)
        : SmartComponent("Knob"), IViewControlled(&gNoControllers, ids, this)
    {
    }
    void UpdateViewFromModel(uint32_t) override {}
};

class TouchRecorder : public IAAXTouchReceiver
{
public:
    void Receive(uint32_t paramId, int32_t gesture, int32_t paramCount) override
    {
        touches.push_back({ paramId, gesture, paramCount });
    }
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> touches;
};

juce::MouseEvent EventOn(juce::Component& component)
{
    const juce::Point<float> at(1.0f, 1.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                            false);
}

TEST_F(EditorView, UnderTheAaxWrapperTheViewReportsTheTouchedControlsFirstParameter)
{
    NamedHost aax("Orvessa AAX Wrapper");
    auto controller = Start("libEditorProduct.so", &aax);
    HostView view(controller->createView(Vst::ViewType::kEditor));
    auto* touched = dynamic_cast<AAXJucedBaseView*>(view.view);
    ASSERT_NE(touched, nullptr);
    EXPECT_EQ(touched->GetTouchReceiver(), nullptr);

    BoundControl knob({ 5 });
    BoundControl triple({ 7, 8, 9 });
    BoundControl internal({ 0x80000005u });
    BoundControl unbound({});
    DUI::SmartComponent panel("Background");
    TouchRecorder receiver;
    // Without a receiver nothing is told.
    touched->mouseDown(EventOn(knob));
    touched->SetTouchReceiver(&receiver);

    struct Case
    {
        juce::Component* control;
        std::vector<std::tuple<uint32_t, int32_t, int32_t>> touches;
    };
    const std::vector<Case> cases = {
        { &knob, { { 5u, 0, 1 }, { 5u, 2, 1 }, { 5u, 2, 1 }, { 5u, 1, 1 } } },
        { &triple, { { 7u, 0, 3 }, { 7u, 2, 3 }, { 7u, 2, 3 }, { 7u, 1, 3 } } },
        { &internal, {} },
        { &panel, {} },
        { &unbound, {} },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.control->getName().toStdString());
        receiver.touches.clear();
        mLog.Clear();
        touched->mouseDown(EventOn(*test.control));
        touched->mouseDrag(EventOn(*test.control));
        touched->mouseDrag(EventOn(*test.control));
        touched->mouseUp(EventOn(*test.control));
        EXPECT_EQ(receiver.touches, test.touches);
    }
    // A control bound to nothing says so, once per gesture.
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "Cannot find index 0 on the parameter controller list (size:0)"));

    // Outside the wrapper the view is the plain one.
    auto plain = Start();
    HostView other(plain->createView(Vst::ViewType::kEditor));
    EXPECT_EQ(dynamic_cast<AAXJucedBaseView*>(other.view), nullptr);
}

// ---- on the test script's X server -------------------------------------------------------------

std::atomic<int> gXErrors { 0 };

// Unknown atoms come from JUCE's window-manager queries on a server without a window manager and
// are harmless; every other error is a fault.
int CountXError(::Display*, XErrorEvent* event)
{
    constexpr unsigned char kBadAtom = 5;
    if (event->error_code != kBadAtom)
        ++gXErrors;
    return 0;
}

class EditorViewOnDisplay : public EditorView
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        mController = Start();
        juce::XWindowSystem::getInstance();
        mOldHandler = juce::X11Symbols::getInstance()->xSetErrorHandler(CountXError);
        gXErrors = 0;
        mHost = std::make_unique<juce::Component>();
        mHost->setBounds(50, 50, 600, 500);
        mHost->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mHost->setVisible(true);
        Settle();
    }
    void TearDown() override
    {
        if (mController == nullptr)
            return;
        mHost.reset();
        Settle();
        EXPECT_EQ(gXErrors.load(), 0);
        juce::X11Symbols::getInstance()->xSetErrorHandler(mOldHandler);
        mController = nullptr;
    }

    static ::Display* Display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    static void Settle()
    {
        juce::X11Symbols::getInstance()->xSync(Display(), 0);
        for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
        {
        }
        juce::X11Symbols::getInstance()->xSync(Display(), 0);
    }

    static void* ParentOf(void* handle)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        juce::X11Symbols::getInstance()->xQueryTree(Display(), static_cast<::Window>(reinterpret_cast<uintptr_t>(handle)),
                                                   &root, &parent, &children, &count);
        if (children != nullptr)
            juce::X11Symbols::getInstance()->xFree(children);
        return reinterpret_cast<void*>(parent);
    }

    void* HostWindow() const { return mHost->getPeer()->getNativeHandle(); }

    IPtr<ControllerTest::StartedController> mController;
    XErrorHandler mOldHandler = nullptr;
    std::unique_ptr<juce::Component> mHost;
};

// Blocks of 64 stereo samples handed to the controller's `process` until told to stop.
class AudioThread
{
public:
    explicit AudioThread(Vst::IAudioProcessor& processor) : mThread([this, &processor] { Run(processor); }) {}
    ~AudioThread() { Stop(); }
    void Stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    int Blocks() const { return mBlocks.load(); }

private:
    void Run(Vst::IAudioProcessor& processor)
    {
        std::vector<float> left(64), right(64);
        float* channels[2] = { left.data(), right.data() };
        Vst::AudioBusBuffers output;
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 64;
        data.numOutputs = 1;
        data.outputs = &output;
        while (!mStop)
        {
            processor.process(data);
            ++mBlocks;
            std::this_thread::yield();
        }
    }

    std::atomic<bool> mStop { false };
    std::atomic<int> mBlocks { 0 };
    std::thread mThread;
};

TEST_F(EditorViewOnDisplay, OpensAndClosesInAHostWindowAgainAndAgainWhileAnotherThreadProcesses)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 64, 48000.0 };
    mController->setupProcessing(setup);
    mController->setActive(true);
    mController->setProcessing(true);
    AudioThread audio(*mController);

    RecordingFrame frame(false);
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        HostView view(mController->createView(Vst::ViewType::kEditor));
        ASSERT_NE(view.view, nullptr);
        ASSERT_EQ(view.view->setFrame(&frame), kResultTrue);
        ASSERT_EQ(view.view->attached(HostWindow(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        Settle();
        JucedBaseView& juced = *view.Juced();
        ASSERT_NE(juced.getPeer(), nullptr);
        EXPECT_EQ(ParentOf(juced.getPeer()->getNativeHandle()), HostWindow());
        EXPECT_EQ(juced.GetPlatformType(), kPlatformTypeX11EmbedWindowID);
        EXPECT_EQ(juced.getNumChildComponents(), 1);
        EXPECT_EQ(juced.getChildComponent(0), mController->GetRootComponent());
        EXPECT_TRUE(mController->GetRootComponent()->isShowing());
        juced.PollWindowState();
        EXPECT_TRUE(juced.IsEditorVisible());
        EXPECT_TRUE(mController->IsSlotGuiVisible(0));

        EXPECT_EQ(view.view->removed(), kResultTrue);
        EXPECT_FALSE(juced.isOnDesktop());
        EXPECT_FALSE(mController->IsSlotGuiVisible(0));
        view.view->setFrame(nullptr);
        view.Release();
        Settle();
    }
    audio.Stop();
    EXPECT_GT(audio.Blocks(), 0);
    mController->setProcessing(false);
    mController->setActive(false);
}

} // namespace EditorViewTest
