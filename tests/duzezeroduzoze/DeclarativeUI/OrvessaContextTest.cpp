#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

using Orvessa::DuzeZeroduzOze::DeclarativeUI::OrvessaContext;

TEST(OrvessaContext, OffscreenImageCoversTheOwnerAndOnlyGrows)
{
    juce::Component owner;
    owner.setBounds(0, 0, 100, 50);
    OrvessaContext context(&owner);
    context.mScale = 2.0f;
    context.UpdateOffscreenImage();
    EXPECT_FALSE(context.GetOffscreenImage().isValid()); // the switch is off

    context.mOffscreen = true;
    context.UpdateOffscreenImage();
    ASSERT_TRUE(context.GetOffscreenImage().isValid());
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
    ASSERT_NE(context.GetOffscreenPixels(), nullptr);
    const uint8_t* pixels = context.GetOffscreenPixels();

    owner.setSize(60, 20);
    context.UpdateOffscreenImage();
    EXPECT_EQ(context.GetOffscreenImage().getWidth(), 200);
    EXPECT_EQ(context.GetOffscreenPixels(), pixels);

    owner.setSize(101, 50);
    context.UpdateOffscreenImage();
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 202, 100));

    // A fractional position widens the covering rectangle: floor of the left, ceiling of the right.
    context.mScale = 1.5f;
    owner.setBounds(1, 1, 200, 100);
    context.UpdateOffscreenImage();
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 301, 151));

    context.mOffscreen = false;
    context.UpdateOffscreenImage();
    EXPECT_FALSE(context.GetOffscreenImage().isValid());
    EXPECT_EQ(context.GetOffscreenPixels(), nullptr);

    // With no image an empty owner leaves the state as it is.
    context.mOffscreen = true;
    owner.setBounds(0, 0, 0, 0);
    context.UpdateOffscreenImage();
    EXPECT_FALSE(context.GetOffscreenImage().isValid());
}

TEST(OrvessaContext, ShaderFilesLieInTheResources)
{
    EXPECT_EQ(OrvessaContext::GetShaderPath("common/ConvoBlurX", "vertex.glsl"),
              EditorTest::ResourcePath("shaders/common/ConvoBlurX/vertex.glsl"));
    EXPECT_EQ(OrvessaContext::GetShaderPath("missing/Program", "vertex.glsl"), "shaders/missing/Program/vertex.glsl");
}
