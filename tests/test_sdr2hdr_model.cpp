// SDR-to-HDR host records: sizes and the layout the host compiles against.
#include <gtest/gtest.h>

#include <cstddef>

#include "vistune/sdr2hdr.h"

TEST(Sdr2HdrModel, RecordSizes) {
    EXPECT_EQ(sizeof(SDR2HDRINPUT), 502u * 4);
    EXPECT_EQ(sizeof(SDR2HDROUTPUT), 1772u * 4);
    EXPECT_EQ(sizeof(SDR2HDRFWFeedbackMemberVariable), 261u * 4);
    EXPECT_EQ(sizeof(ImgLumParam), 322u * 4);
    EXPECT_EQ(sizeof(SDR2HDRFWReg), 251u * 4);
    EXPECT_EQ(sizeof(SDR2HDRRegEntry) * 7, 2072u);
    EXPECT_EQ(sizeof(AIHDR_INPUT), 4u);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
    EXPECT_EQ(sizeof(SDR2HDRFWMemberVariable), 6728u);
    EXPECT_EQ(sizeof(CPQSDR2HDRFW), 10096u);
#endif
}

TEST(Sdr2HdrModel, NestedRecordsSitWhereTheHostPutsThem) {
    EXPECT_EQ(offsetof(SDR2HDROUTPUT, ImgLumInfo) / 4, 1386u);
    EXPECT_EQ(offsetof(SDR2HDROUTPUT, SDR2HDRFW_FBMV) / 4, 1124u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, SDR2HDRFW_FBMV) / 4, 205u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, outAIHDR) / 4, 497u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, dual_pipe_en) / 4, 124u);
    EXPECT_EQ(offsetof(SDR2HDRFWReg, RGBmaxHistogram_1) / 4, 194u);
    EXPECT_EQ(offsetof(ImgLumParam, hist_70_100_percent_nits) / 4, 285u);
    EXPECT_EQ(out_fp_sdr2hdr, nullptr);
}
