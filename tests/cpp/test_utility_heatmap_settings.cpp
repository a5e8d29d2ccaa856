// The heat-map settings kept for CreateHeatmap without explicit ones: read back as set (the
// binding cannot read them, since Python has no unsigned int pointer objects to receive them).

#include <gtest/gtest.h>

#include "ImageUtilityHeatmap.h"
#include "test_support.h"

using namespace Ostrel;

TEST(HeatmapSettings, StartEmptyBlueToRedAndReadBackAsSet)
{
    unsigned int low = 1, high = 1;
    HeatmapColor lowColor = OSTREL_HEATMAP_COLOR_BLACK, highColor = OSTREL_HEATMAP_COLOR_BLACK;
    ImageUtilityHeatmap::GetHeatmapRange(low, high);
    ImageUtilityHeatmap::GetHeatmapColorGradient(lowColor, highColor);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(lowColor, OSTREL_HEATMAP_COLOR_BLUE);
    EXPECT_EQ(highColor, OSTREL_HEATMAP_COLOR_RED);

    ImageUtilityHeatmap::SetHeatmapRange(10, 0); // a reversed range is kept as it is
    ImageUtilityHeatmap::SetHeatmapColorGradient(OSTREL_HEATMAP_COLOR_WHITE, OSTREL_HEATMAP_COLOR_CYAN);
    ImageUtilityHeatmap::GetHeatmapRange(low, high);
    ImageUtilityHeatmap::GetHeatmapColorGradient(lowColor, highColor);
    EXPECT_EQ(low, 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(lowColor, OSTREL_HEATMAP_COLOR_WHITE);
    EXPECT_EQ(highColor, OSTREL_HEATMAP_COLOR_CYAN);
}

TEST(HeatmapSettings, AColourOutsideTheStopsChangesNothing)
{
    ImageUtilityHeatmap::SetHeatmapColorGradient(OSTREL_HEATMAP_COLOR_BLUE, OSTREL_HEATMAP_COLOR_RED);
    const Exception e = ostrel_test::ExpectOstrelException(
        [] { ImageUtilityHeatmap::SetHeatmapColorGradient(OSTREL_HEATMAP_COLOR_BLACK, static_cast<HeatmapColor>(0)); });
    EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_PARAMETER);
    HeatmapColor lowColor, highColor;
    ImageUtilityHeatmap::GetHeatmapColorGradient(lowColor, highColor);
    EXPECT_EQ(lowColor, OSTREL_HEATMAP_COLOR_BLUE);
    EXPECT_EQ(highColor, OSTREL_HEATMAP_COLOR_RED);
}
