// Components drawn on the display of this run's scale: what they paint lands on the physical
// pixels of their logical bounds times the scale, lines and images at the display's resolution,
// while their layout and hit areas stay in logical pixels.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using DisplayTest::Near;
using EditorTest::SetAttribute;

namespace ComponentScaleTests {

constexpr int kWindowX = 40, kWindowY = 300;
const juce::Colour kGround(0xFF202020), kRed(0xFFFF0000), kWhite(0xFFFFFFFF), kBlue(0xFF0000FF),
    kGrey(0xFF808080);

// Paints its drawables, then its disabled overlay (grey) over them, as subclasses with a state do.
class Overlaid : public UI::SmartComponent
{
public:
    explicit Overlaid(const char* name)
        : UI::SmartComponent(name)
    {
        mDisabledOverlayColour = kGrey;
    }
    void PaintComponent(juce::Graphics& g) override
    {
        UI::SmartComponent::PaintComponent(g);
        PaintStateOverlay(g);
    }
};

// Where the clicks its component reports landed, in the component's own coordinates.
struct ClickPlaces : UI::ISmartComponentListener
{
    void onSmartComponentClicked(UI::SmartComponent* c, const juce::MouseEvent& e) override
    {
        clicked = c;
        at = e.getPosition();
    }
    UI::SmartComponent* clicked = nullptr;
    juce::Point<int> at;
};

// A window of components at (40, 300), shown on this run's display:
// - "Framed" (10, 10, 60, 30): red with a white border 1 thick;
// - "Striped" (80, 10, 40, 40): an image of 80 × 80 pixels in one-pixel black and white columns;
// - "Veiled" (130, 10, 40, 30): white, disabled, under a grey disabled overlay;
// - "Lit" (10, 60, 60, 30): blue and highlighted;
// - "Inner" (20, 20, 10, 10) inside "Lit".
class ComponentScale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DisplayTest::AssertDisplayScale());
        mScale = DisplayTest::ExpectedScale();
        mRoot = std::make_unique<UI::SmartComponent>("Root");
        mRoot->setSize(200, 120);
        Fill(*mRoot, kGround);

        mFramed = &Fill(Adopt<UI::SmartComponent>({ 10, 10, 60, 30 }, "Framed"), kRed);
        SetAttribute(*mFramed, "border", true);
        SetAttribute(*mFramed, "border-color", kWhite);
        SetAttribute(*mFramed, "border-thickness", 1.0f);
        mFramed->UpdateDrawableBounds();

        mStriped = &Adopt<UI::SmartComponent>({ 80, 10, 40, 40 }, "Striped");
        mImageFolder.getFile().createDirectory();
        ASSERT_TRUE(mStriped->SetImageAttribute("bg-image", Stripes(80), true));

        mVeiled = &Fill(Adopt<Overlaid>({ 130, 10, 40, 30 }, "Veiled"), kWhite);
        mVeiled->setEnabled(false);

        mLit = &Fill(Adopt<UI::SmartComponent>({ 10, 60, 60, 30 }, "Lit"), kBlue);
        mLit->SetHighlight(true);
        auto inner = std::make_unique<UI::SmartComponent>("Inner");
        inner->setBounds(20, 20, 10, 10);
        mInner = inner.get();
        mLit->addAndMakeVisible(*inner);
        mLit->AddChild(std::move(inner));

        DisplayTest::ShowWindow(*mRoot, kWindowX, kWindowY);
        ASSERT_TRUE(DisplayTest::PumpUntil([&] {
            mScreen = DisplayTest::ScreenPixels(*mRoot);
            return mScreen.isValid() && At(5, 5) == kGround && At(40, 25) == kRed;
        })) << "the window was never painted";
    }
    void TearDown() override
    {
        std::system("xdotool mousemove 0 0");
        mRoot.reset();
        mImageFolder.getFile().deleteRecursively();
        DisplayTest::Pump(10);
    }

    template <typename T>
    T& Adopt(juce::Rectangle<int> bounds, const char* name)
    {
        return EditorTest::Adopt<T>(*mRoot, bounds, name);
    }
    static UI::SmartComponent& Fill(UI::SmartComponent& c, juce::Colour colour)
    {
        SetAttribute(c, "bg-color", colour);
        c.UpdateDrawableBounds();
        return c;
    }
    // A PNG of `size` × `size` pixels in columns of one pixel, black from the first.
    std::string Stripes(int size)
    {
        juce::Image image(juce::Image::ARGB, size, size, false);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.setPixelAt(x, y, x % 2 == 0 ? juce::Colours::black : juce::Colours::white);
        const juce::File file = mImageFolder.getFile().getChildFile("stripes.png");
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return file.getFullPathName().toStdString();
    }

    // The colour of logical pixel (x, y) of the window: the middle of its physical block.
    juce::Colour At(int x, int y) const { return mScreen.getPixelAt(x * mScale + mScale / 2, y * mScale + mScale / 2); }
    // The colour of physical pixel (x, y) of the window.
    juce::Colour Physical(int x, int y) const { return mScreen.getPixelAt(x, y); }

    int mScale = 1;
    juce::TemporaryFile mImageFolder;
    std::unique_ptr<UI::SmartComponent> mRoot;
    UI::SmartComponent* mFramed = nullptr;
    UI::SmartComponent* mStriped = nullptr;
    UI::SmartComponent* mVeiled = nullptr;
    UI::SmartComponent* mLit = nullptr;
    UI::SmartComponent* mInner = nullptr;
    juce::Image mScreen;
};

TEST_F(ComponentScale, TheWindowHoldsTheLogicalLayoutInPhysicalPixels)
{
    EXPECT_EQ(mScreen.getBounds(), juce::Rectangle<int>(200 * mScale, 120 * mScale));
    EXPECT_EQ(mRoot->getScreenPosition(), juce::Point<int>(kWindowX, kWindowY));
    EXPECT_EQ(mFramed->getBounds(), juce::Rectangle<int>(10, 10, 60, 30));
    EXPECT_EQ(mInner->getScreenBounds(), juce::Rectangle<int>(kWindowX + 30, kWindowY + 80, 10, 10));
    // The red fill with its border covers exactly its bounds times the scale.
    EXPECT_EQ(DisplayTest::Ink(mScreen, { 0, 0, 75 * mScale, 50 * mScale },
                               [](juce::Colour c) { return c == kRed || c == kWhite; }),
              juce::Rectangle<int>(10, 10, 60, 30) * mScale);
}

TEST_F(ComponentScale, AOnePixelBorderCoversWholePhysicalPixels)
{
    // Along the row through the middle: `scale` pixels of pure white, then pure red.
    const int y = 25 * mScale;
    for (int i = 0; i < mScale; ++i)
    {
        EXPECT_EQ(Physical(10 * mScale + i, y), kWhite) << "left edge, pixel " << i;
        EXPECT_EQ(Physical(70 * mScale - 1 - i, y), kWhite) << "right edge, pixel " << i;
    }
    EXPECT_EQ(Physical(10 * mScale + mScale, y), kRed);
    EXPECT_EQ(Physical(70 * mScale - 1 - mScale, y), kRed);
    EXPECT_EQ(Physical(10 * mScale - 1, y), kGround);
    // And down the column through the middle.
    const int x = 40 * mScale;
    for (int i = 0; i < mScale; ++i)
    {
        EXPECT_EQ(Physical(x, 10 * mScale + i), kWhite) << "top edge, pixel " << i;
        EXPECT_EQ(Physical(x, 40 * mScale - 1 - i), kWhite) << "bottom edge, pixel " << i;
    }
    EXPECT_EQ(Physical(x, 10 * mScale + mScale), kRed);
}

TEST_F(ComponentScale, AnImageIsDrawnAtTheDisplaysResolution)
{
    // 80 image pixels over 40 logical ones: at scale 2 each lands on one physical pixel, so the
    // columns alternate; at scale 1 pairs of them are averaged into grey.
    const int y = 30 * mScale;
    int black = 0, white = 0, between = 0;
    for (int x = 82 * mScale; x < 118 * mScale; ++x)
    {
        const juce::Colour c = Physical(x, y);
        if (Near(c, juce::Colours::black, 8))
            ++black;
        else if (Near(c, juce::Colours::white, 8))
            ++white;
        else
            ++between;
    }
    if (mScale == 2)
    {
        EXPECT_EQ(between, 0);
        EXPECT_EQ(black, white);
        EXPECT_NE(Physical(100 * mScale, y), Physical(100 * mScale + 1, y));
    }
    else
    {
        EXPECT_GT(between, black + white);
    }
}

TEST_F(ComponentScale, TheDisabledOverlayAndTheHighlightCoverTheirLogicalAreas)
{
    // The overlay covers the whole of the veiled component, edges included, and nothing beyond.
    EXPECT_EQ(DisplayTest::Ink(mScreen, { 125 * mScale, 5 * mScale, 50 * mScale, 40 * mScale },
                               [](juce::Colour c) { return Near(c, kGrey, 4); }),
              juce::Rectangle<int>(130, 10, 40, 30) * mScale);

    // The highlight's red outline is 3 logical pixels centred on the edge: 1.5 of them inside,
    // which is 3 whole physical pixels at scale 2 and one and a half at scale 1.
    const int y = 75 * mScale;
    int red = 0;
    while (Physical(10 * mScale + red, y) == kRed)
        ++red;
    EXPECT_EQ(red, mScale == 2 ? 3 : 1);
    // Inside it, the translucent highlight lies over the blue and over the child alike.
    const juce::Colour over = At(40, 75);
    EXPECT_NEAR(over.getRed(), 0x33, 2);
    EXPECT_NEAR(over.getBlue(), 0xFF - 0x33, 2);
    EXPECT_EQ(At(35, 85), At(20, 66)) << "the inner child is drawn under the highlight";
}

TEST_F(ComponentScale, ClicksFindComponentsByLogicalCoordinates)
{
    struct Row
    {
        juce::Point<int> at; // in the window, logical
        const char* component;
        juce::Point<int> local;
    };
    const Row rows[] = {
        { { 10, 10 }, "Framed", { 0, 0 } },  { { 69, 39 }, "Framed", { 59, 29 } }, { { 70, 25 }, "Root", { 70, 25 } },
        { { 100, 30 }, "Striped", { 20, 20 } }, { { 35, 85 }, "Inner", { 5, 5 } },  { { 29, 79 }, "Lit", { 19, 19 } },
    };
    ClickPlaces places;
    UI::SmartComponent* const clickable[] = { mRoot.get(), mFramed, mStriped, mLit, mInner };
    for (UI::SmartComponent* c : clickable)
        c->AddListener(&places);
    for (const Row& row : rows)
    {
        juce::Component* found = mRoot->getComponentAt(row.at);
        ASSERT_NE(found, nullptr) << row.component;
        EXPECT_EQ(found->getName(), row.component) << row.at.toString();

        // xdotool moves the pointer in the server's physical pixels.
        places.clicked = nullptr;
        const juce::Point<int> physical = (juce::Point<int>(kWindowX, kWindowY) + row.at) * mScale;
        const std::string command = "xdotool mousemove --sync " + std::to_string(physical.x) + " "
                                    + std::to_string(physical.y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(DisplayTest::PumpUntil([&] { return places.clicked != nullptr; })) << row.component;
        EXPECT_EQ(places.clicked->getName(), row.component) << row.at.toString();
        EXPECT_EQ(places.at, row.local) << row.component;
    }
    for (UI::SmartComponent* c : clickable)
        c->RemoveListener(&places);
}

} // namespace ComponentScaleTests
