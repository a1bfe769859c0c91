#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Orvessa::WrapperLib;
using namespace Orvessa::MappingTools;

TEST(ParameterDescriptors, OwnsNewListsAndNamedMappings)
{
    ParameterDescriptors descriptors;
    ItemList* first = descriptors.AddItemList();
    ItemList* second = descriptors.AddItemList();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->mTexts.empty());
    EXPECT_TRUE(first->mValues.empty());
    EXPECT_TRUE(first->mAutomaticValues);

    auto table = std::make_unique<TablePotardMapping>(std::vector<float> { 0.0f, 1.0f });
    const IPotardMappingCustom* kept = table.get();
    descriptors.AddCustomMapping("t", std::move(table));
    EXPECT_EQ(descriptors.GetCustomMapping("t"), kept);
    EXPECT_EQ(descriptors.GetCustomMapping("u"), nullptr);
}
