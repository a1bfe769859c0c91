#include "duzezeroduzoze/src/CaseChecker.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/DeclarativeUI/SharedEnumerations.h"
#include "duzezeroduzoze/src/ImageDecoder.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;

namespace {

std::string AllText(const TestSupport::LogCapture& log)
{
    std::string text;
    for (const auto& line : log.Lines())
        text += line.text + "\n";
    return text;
}

DeclarativeUI::SShared ColourContext()
{
    DeclarativeUI::SShared shared;
    shared.SetSyntaxVersion(2);
    shared.mColourConstants = { { "BLUE", juce::Colour(0xFF0000FF) }, { "Cx", juce::Colour(0xFF123456) } };
    shared.mStringConstants = { { "N", "x" } };
    return shared;
}

// The generated images as the independent reader saw them: name and size, none for files cut in
// their headers.
std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> GeneratedImages()
{
    std::ifstream manifest(EditorTest::ResourcePath("manifest.txt"));
    std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> images;
    std::string line;
    while (std::getline(manifest, line))
    {
        std::istringstream fields(line);
        std::string name, width, height;
        fields >> name >> width >> height;
        if (width == "-")
            images.emplace_back(name, std::nullopt);
        else
            images.emplace_back(name, std::pair(std::stoi(width), std::stoi(height)));
    }
    return images;
}

// A PNG file of 8-bit RGBA rows, filter 0, made here with zlib alone.
std::string Png(uint32_t width, uint32_t height, const std::vector<unsigned char>& rgba)
{
    const auto big = [](uint32_t v) {
        return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    };
    const auto chunk = [&](const std::string& kind, const std::string& body) {
        const std::string typed = kind + body;
        const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
        return big(static_cast<uint32_t>(body.size())) + typed + big(crc);
    };
    std::string raw;
    for (uint32_t y = 0; y < height && !rgba.empty(); ++y)
        raw += '\0' + std::string(rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", big(width) + big(height) + std::string("\x08\x06\0\0\0", 5))
           + chunk("IDAT", packed) + chunk("IEND", "");
}

} // namespace

TEST(ColourSyntax, ValuesConstantsAlphaAndMixes)
{
    const DeclarativeUI::SShared shared = ColourContext();
    const juce::Colour blue(0xFF0000FF);
    const std::pair<const char*, juce::uint32> cases[] = {
        { "#FF8800", 0xFFFF8800 },   { "FF8800", 0xFFFF8800 },    { "0xff8800", 0xFFFF8800 },
        { "#80FF8800", 0x80FF8800 }, { "Red", 0xFFFF0000 },       { "RED", 0xFFFF0000 },
        { " red ", 0xFFFF0000 },     { "white", 0xFFFFFFFF },     { "BLUE/50", 0x800000FF },
        { "BLUE/150", 0xFF0000FF },  { "BLUE/-5", 0x000000FF },   { "BLUE//50", 0x800000FF },
        { "${BLUE}", 0xFF0000FF },   { "{BLUE}", 0xFF0000FF },    { "${C${N}}", 0xFF123456 },
        { "mix(BLUE,red,2)", 0xFFFF0000 }, { "mix(BLUE,red,-1)", 0xFF0000FF },
    };
    for (const auto& [text, argb] : cases)
        EXPECT_EQ(OColour::GetColour(shared, text).getARGB(), argb) << text;
    EXPECT_EQ(OColour::GetColour(shared, "BLUE/10").getAlpha(), 26);
    EXPECT_EQ(OColour::GetColour(shared, "mix(BLUE,red,0.5)"), blue.interpolatedWith(juce::Colours::red, 0.5f));
    EXPECT_EQ(OColour::GetColour(shared, "mix(mix(BLUE,red,0.5),white,0.25)"),
              blue.interpolatedWith(juce::Colours::red, 0.5f).interpolatedWith(juce::Colours::white, 0.25f));

    const std::pair<std::string, std::string> failures[] = {
        { "#F80", "Attribute color malformed #F80" },
        { "White", "Attribute color malformed White" },
        { "", "Attribute color empty" },
        { "BLUE/50/2", "Attribute color malformed BLUE/50/2. Expecting color formated as COLOR_NAME/alpha_value." },
        { "#FF0000/50", "#FF0000 is not a valid color constant name." },
        { "BLUE/half", "Attribute color malformed BLUE/half. Expecting color formated as COLOR_NAME/alpha_value." },
        { "mix(BLUE,red, 0.5)", "Attribute color malformed mix(BLUE,red, 0.5). Expecting color formated as mix(colorA,colorB,amountOfB)." },
        { "mix(BLUE,red,1.)", "Attribute color malformed mix(BLUE,red,1.). Expecting color formated as mix(colorA,colorB,amountOfB)." },
        { "${NOPE}", "In string \"${NOPE}\", constant not found: NOPE" },
        { std::string(5000, 'a'), "Attribute color malformed " + std::string(64, 'a') + "... (text too long)" },
    };
    for (const auto& [text, message] : failures)
        EXPECT_EQ(WithoutLocation(Thrown([&] { OColour::GetColour(shared, text); })), message) << text.substr(0, 20);
    // Only a text beginning with "mix(" is a mix: a constant whose name contains the letters works.
    DeclarativeUI::SShared remix = shared;
    remix.mColourConstants["remix-bg"] = juce::Colour(0xFF010203);
    EXPECT_EQ(OColour::GetColour(remix, "remix-bg/50").getARGB(), 0x80010203u);
}

TEST(ColourTable, DefaultsLookupsAndReplacement)
{
    TestSupport::LogCapture log;
    OColour::DestroyInstance();
    OColour& table = *OColour::GetInstance();
    EXPECT_EQ(table.GetColour("popupmenu-bg").getARGB(), 0xFF2E3033u);
    EXPECT_EQ(table.GetColour("window-title-bg").getARGB(), 0xFF111015u);
    EXPECT_EQ(table.GetColour("nope").getARGB(), 0xFFFF0000u);
    EXPECT_EQ(WithoutLocation(Thrown([&] { table.SetColour("", {}); })), "Colour  not defined.");
    table.SetColour("tavik-blue", juce::Colour(0xFF00FF00));
    EXPECT_EQ(table.GetColour("tavik-blue").getARGB(), 0xFF00FF00u);
    OColour::DestroyInstance();
    EXPECT_EQ(OColour::GetInstance()->GetColour("tavik-blue").getARGB(), 0xFF008FF7u);
}

TEST(ImageManager, HeaderSizesMatchAnIndependentReader)
{
    int checked = 0;
    // PIL reads a truncated JPEG's size from its header as we do; files cut before it give none.
    for (const auto& [name, size] : GeneratedImages())
    {
        EXPECT_EQ(OrvessaImageManager::ReadImageFileHeader(EditorTest::ResourcePath("images/" + name)), size) << name;
        ++checked;
    }
    EXPECT_GE(checked, 12);
    EXPECT_FALSE(OrvessaImageManager::ReadImageFileHeader(EditorTest::ResourcePath("images/shape.svg")).has_value());
    EXPECT_FALSE(OrvessaImageManager::ReadImageFileHeader("/no/such/file.png").has_value());
}

TEST(ImageManager, GeneratedImagesDecodeToTheSizesAnIndependentReaderGives)
{
    int decoded = 0;
    // A JPEG cut in its data still decodes, as the independent reader does; files cut in their
    // headers give none.
    for (const auto& [name, size] : GeneratedImages())
    {
        if (name.ends_with(".ostr"))
            continue;
        juce::MemoryBlock bytes;
        ASSERT_TRUE(juce::File(EditorTest::ResourcePath("images/" + name)).loadFileAsData(bytes)) << name;
        const juce::Image image = ImageDecoder::Decode(bytes.getData(), bytes.getSize());
        EXPECT_EQ(image.isValid() ? std::optional(std::pair(image.getWidth(), image.getHeight())) : std::nullopt, size) << name;
        decoded += size.has_value();
    }
    EXPECT_GE(decoded, 9);
    // The baseline JPEG's pixels as the independent reader decodes them (the fill was (20, 120,
    // 200) before lossy compression); decoders may differ by a step or two in the inverse DCT.
    juce::MemoryBlock jpeg;
    ASSERT_TRUE(juce::File(EditorTest::ResourcePath("images/baseline.jpg")).loadFileAsData(jpeg));
    const juce::Image photo = ImageDecoder::Decode(jpeg.getData(), jpeg.getSize());
    for (const auto& [x, y, r, g, b] : { std::tuple(20, 5, 8, 121, 215), std::tuple(8, 12, 6, 128, 193) })
    {
        const juce::Colour pixel = photo.getPixelAt(x, y);
        EXPECT_EQ(pixel.getAlpha(), 255);
        EXPECT_NEAR(pixel.getRed(), r, 2) << x << "," << y;
        EXPECT_NEAR(pixel.getGreen(), g, 2) << x << "," << y;
        EXPECT_NEAR(pixel.getBlue(), b, 2) << x << "," << y;
    }
}

TEST(ImageManager, HeadersClaimingMoreThanAnIntGiveNoSize)
{
    const juce::TemporaryFile file(".png");
    // A PNG header 0xF7F7F7F7 pixels wide: PNG itself allows no more than 2^31 - 1.
    static constexpr unsigned char kHeader[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                                                 'D', 'R', 0xF7, 0xF7, 0xF7, 0xF7, 0, 0, 0, 4, 8, 6, 0, 0, 0 };
    ASSERT_TRUE(file.getFile().replaceWithData(kHeader, sizeof(kHeader)));
    EXPECT_FALSE(OrvessaImageManager::ReadImageFileHeader(file.getFile().getFullPathName().toStdString()).has_value());
}

TEST(ImageManager, PngFilesDecodeAndDamagedOnesGiveNoImage)
{
    // One opaque orange pixel and one half-transparent brown one, premultiplied by hand.
    const std::string good = Png(2, 1, { 255, 128, 0, 255, 200, 100, 50, 128 });
    const juce::Image decoded = ImageDecoder::Decode(good.data(), good.size());
    ASSERT_TRUE(decoded.isValid());
    ASSERT_EQ(decoded.getFormat(), juce::Image::ARGB);
    const juce::Image::BitmapData pixels(decoded, juce::Image::BitmapData::readOnly);
    EXPECT_EQ(reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(0, 0))->getNativeARGB(), 0xFFFF8000u);
    EXPECT_EQ(reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(1, 0))->getNativeARGB(), 0x80643219u);

    // A flipped byte in the image data (a checksum error), a wrong first byte of the signature
    // (which JUCE would still take for PNG), the file cut in its data, and a header asking for
    // more pixels than any editor image.
    std::string flipped = good;
    std::string signature = good;
    signature[0] = 'y';
    flipped[flipped.size() - 20] ^= 0x55;
    const std::string cut = good.substr(0, good.size() - 16);
    const std::string huge = Png(16384, 16384, {});
    for (const auto& [name, bytes] : { std::pair("flipped", flipped), std::pair("signature", signature), std::pair("cut", cut),
                                       std::pair("huge", huge) })
        EXPECT_FALSE(ImageDecoder::Decode(bytes.data(), bytes.size()).isValid()) << name;

    // The same damaged file as an image and as a strip's frame.
    OrvessaImageManager& images = *OrvessaImageManager::GetInstance();
    images.Clear();
    const juce::TemporaryFile png(".png"), strip(".ostr");
    ASSERT_TRUE(png.getFile().replaceWithData(flipped.data(), flipped.size()));
    EXPECT_FALSE(images.LoadImageFromFile(png.getFile().getFullPathName().toStdString()).isValid());
    juce::MemoryOutputStream ostr;
    ostr.write("OSTR", 4);
    for (const int word : { 1, 1, 3, 2, 24 })
        ostr.writeInt(word);
    ostr.write(flipped.data(), flipped.size());
    ASSERT_TRUE(strip.getFile().replaceWithData(ostr.getData(), ostr.getDataSize()));
    EXPECT_FALSE(images.GetImageFromStrip(strip.getFile().getFullPathName().toStdString(), 1).isValid());
    images.Clear();
    juce::ImageCache::releaseUnusedImages();
}

TEST(ImageManager, GifFilesDecodeWithTheirTransparency)
{
    const auto bytes = [](const std::string& hex) {
        juce::MemoryBlock block;
        block.loadFromHexString(hex);
        return block;
    };
    // Written by an independent image library: a 2x9 GIF89a whose pixel (x, y) has palette index
    // (x + y) % 4 of black, red, green, blue, index 0 transparent; and a 4x3 GIF87a of one colour.
    const juce::MemoryBlock indexed = bytes("47494638396102000900810000000000ff000000ff000000ff21f90401000000002c000000000200"
                                            "0900000811000104082040c080010004123488506040003b");
    const juce::MemoryBlock plain = bytes("47494638376104000300810000cc66330000000000000000002c00000000040003000008080001"
                                          "081c48506040003b");
    const juce::Image image = ImageDecoder::Decode(indexed.getData(), indexed.getSize());
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 2, 9));
    static constexpr uint32_t kPalette[] = { 0x00000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), kPalette[(x + y) % 4]) << x << "," << y;
    const juce::Image single = ImageDecoder::Decode(plain.getData(), plain.getSize());
    ASSERT_EQ(single.getBounds(), juce::Rectangle<int>(0, 0, 4, 3));
    EXPECT_EQ(single.getPixelAt(3, 2).getARGB(), 0xFFCC6633u);
    for (const size_t length : { size_t(6), size_t(30), indexed.getSize() - 8 })
        EXPECT_FALSE(ImageDecoder::Decode(indexed.getData(), length).isValid()) << length;
}

TEST(ImageManager, StripsFramesAndTheirErrors)
{
    TestSupport::LogCapture log;
    OrvessaImageManager& images = *OrvessaImageManager::GetInstance();
    images.Clear();
    const juce::Image& first = images.GetImageFromStrip("images/dial.ostr", 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getWidth(), 16);
    EXPECT_TRUE(images.GetImageFromStrip("images/dial.ostr", 64).isValid());
    EXPECT_FALSE(images.GetImageFromStrip("images/dial.ostr", 65).isValid());
    EXPECT_FALSE(images.GetImageFromStrip("images/dial.ostr", 0).isValid());
    EXPECT_FALSE(images.GetImageFromStrip("images/short.ostr", 1).isValid());
    const std::string text = AllText(log);
    EXPECT_THAT(text, testing::HasSubstr("Trying to read bad strip index 64 in file '"));
    EXPECT_THAT(text, testing::HasSubstr("Trying to read bad strip index 4294967295 in file '"));
    EXPECT_THAT(text, testing::HasSubstr("containing 64 images."));
    EXPECT_THAT(text, testing::HasSubstr("': truncated header"));

    // Separate frame files, and a strip file beside a bitmap's name.
    EXPECT_EQ(images.GetImageFromStrip("images/knob.png", 3).getWidth(), 16);
    EXPECT_EQ(images.GetImageFromStrip("images/fader.png", 4).getHeight(), 20);
    EXPECT_EQ(images.GetImageSize("images/dial.ostr", 7), std::optional(std::pair(16, 16)));
    EXPECT_EQ(images.GetImageSize("images/knob.png", 2), std::optional(std::pair(16, 16)));

    // "knob.png [3]" and "knob.png[3]" both name frame 3 of "knob.png".
    EXPECT_TRUE(images.LoadImageFromFile("images/knob.png [3]").isValid());
    EXPECT_TRUE(images.LoadImageFromFile("images/knob.png[3]").isValid());
    EXPECT_FALSE(images.LoadImageFromFile("images/knob.png [x]").isValid());
    std::string found;
    ASSERT_TRUE(images.FindImageFile("images/knob.png", found, true, false));
    EXPECT_THAT(found, testing::EndsWith("/images/knob.png"));
}

TEST(ImageManager, NamesResolveInResourcesOnly)
{
    TestSupport::LogCapture log;
    OrvessaImageManager& images = *OrvessaImageManager::GetInstance();
    images.Clear();
    // A file of the working directory is not an image name.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    folder.getFile().setAsCurrentWorkingDirectory();
    ASSERT_TRUE(folder.getFile().getChildFile("local-only-image.png").replaceWithData("x", 1));
    EXPECT_EQ(images.GetImagePath("local-only-image.png"), "local-only-image.png");
    previous.setAsCurrentWorkingDirectory();
    folder.getFile().deleteRecursively();
    EXPECT_EQ(images.GetImagePath("/abs/dir/a.png"), "/abs/dir/a.png");
    EXPECT_EQ(images.GetImagePath("images/panel.png"), EditorTest::ResourcePath("images/panel.png"));

    images.SetSizeName("90%");
    EXPECT_EQ(images.ResolveMacros("images/__SIZE__/knob.png"), "images/90%/knob.png");
    std::string key;
    ASSERT_TRUE(images.GetImage("images/panel.png", key));
    EXPECT_EQ(images.GetCachedImage(key).getWidth(), 40);
    EXPECT_NE(images.GetDrawable("images/shape.svg"), nullptr);
    images.Forget(key);
    EXPECT_FALSE(images.GetCachedImage(key).isValid());
}

TEST(Fonts, SystemNamesFilesAndTheInterTable)
{
    TestSupport::LogCapture log({ "gui" });
    OFont::DestroyInstance();
    OFont& fonts = *OFont::GetInstance();
    EXPECT_EQ(fonts.GetFont("<Sans-Serif>").getTypefaceName(), juce::Font().getTypefaceName());
    const juce::Font inter = fonts.GetFont("Inter-Regular.ttf");
    EXPECT_EQ(inter.getTypefaceName(), "Inter");
    EXPECT_EQ(inter.getHeight(), 14.0f);
    EXPECT_EQ(fonts.GetRequestedName("Inter"), "Inter-Regular.ttf");
    EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                            [](const auto& l) { return l.text == "Font Inter-Regular.ttf not available on the system"; }),
              1);
    fonts.GetFont("Inter-Regular.ttf");
    // The same file read independently gives the same text metrics.
    juce::MemoryBlock data;
    ASSERT_TRUE(juce::File(EditorTest::ResourcePath("fonts/Inter-Regular.otf")).loadFileAsData(data));
    const juce::Font reference(juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
    EXPECT_FLOAT_EQ(inter.withHeight(20.0f).getStringWidthFloat("Panel"), reference.withHeight(20.0f).getStringWidthFloat("Panel"));
    EXPECT_EQ(fonts.GetFont("Orvessa.ttf").getTypefaceName(), "Orvessa Icons");
    EXPECT_EQ(WithoutLocation(Thrown([&] { fonts.GetFont("missing.ttf"); })), "Font missing.ttf not existing on folder fonts/");
    EXPECT_EQ(WithoutLocation(Thrown([&] { fonts.GetFont("missing.ttf"); })), "Font missing.ttf not existing on folder fonts/");
}

TEST(NameChecks, UserNamesAndResourceCase)
{
    std::string message;
    const std::tuple<std::string, size_t, bool, std::string> cases[] = {
        { "My Config (2)", 128, true, "" },
        { "Tom's", 128, true, "" },
        { "Café", 128, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'" },
        { "a/b", 128, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'" },
        { "abcdef", 5, false, "The name's length cannot exceed 5 characters" },
        { "abcde", 5, true, "" },
        { "", 0, false, "Please enter a name for this config" },
        { ".", 8, false, "The name cannot be '.' or '..'" },
        { "..", 8, false, "The name cannot be '.' or '..'" },
    };
    for (const auto& [name, maximum, ok, text] : cases)
    {
        message.clear();
        EXPECT_EQ(CaseChecker::CheckName(name, maximum, message), ok) << name;
        EXPECT_EQ(message, text) << name;
    }

    TestSupport::LogCapture log;
    const std::string folder = EditorTest::ResourcesFolder();
    CaseChecker::CheckPathCase(folder + "/images/panel.png");
    EXPECT_EQ(WithoutLocation(Thrown([&] { CaseChecker::CheckPathCase(folder + "/Images/panel.png"); })),
              "Path " + folder + "/Images doesn't have the right case: expected images");
    EXPECT_THAT(Thrown([&] { CaseChecker::CheckPathCase(folder + "/images/../images/panel.png"); }),
                testing::StartsWith("Internal error: path doesn't exist: "));

    EXPECT_EQ(Easing::EasingFromName("Bounce"), Easing::EasingType::Linear);
    EXPECT_EQ(Easing::EasingFromName("BounceEaseInOut"), Easing::EasingType::BounceEaseInOut);
    EXPECT_TRUE(IsReservedDeviceName("COM9"));
    EXPECT_FALSE(IsReservedDeviceName("COM0"));
    EXPECT_FALSE(IsReservedDeviceName("COM10"));
    EXPECT_FALSE(IsReservedDeviceName("CON.txt"));
    EXPECT_TRUE(HasOnlyNameCharacters("   "));
    EXPECT_FALSE(HasOnlyNameCharacters("50%"));
    EXPECT_EQ(SwitchStateFromName("SwitchOff"), ESwitchState::SwitchOff);
    EXPECT_FALSE(TutoTextStyleFromPosition(11).has_value());
}
