// Camera wrapper face weighting, EXIF replay, register dump and the whole
// camera frame through the real engine.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "examples/dre_camera_host.h"
#include "test_support.h"

namespace {

// Checks how the camera wrapper turns detected faces and per-block skin values into a confidence
// table, and how the result goes through recording, replay, register dump and a whole frame.
// FaceRig calls onCalculateFaceConf alone; the frame tests call onCalculateSW, which also writes
// the table back over DREChromaHist of its input, so the skin values are refilled before the next
// frame. Block geometry and raw frame size are globals shared by the hosts and outlive a test.
// Where DebugFlag is set, an onCalculateHW call follows before log lines are counted.
void put_face(ZyxCameraFaceMetadata& f, int i, int l, int t, int r, int b) {
    f.faces[i].rect[0] = l;
    f.faces[i].rect[1] = t;
    f.faces[i].rect[2] = r;
    f.faces[i].rect[3] = b;
}

// A host with its frame size in the input and every skin value `skin`.
struct FaceRig {
    DreCameraHost h;
    FaceRig(int w, int h_, int skin) : h(w, h_) {
        for (auto& row : h.in->DREChromaHist)
            for (int& v : row) v = skin;
        // Zeroed metadata means no faces until a test sets number_of_faces, and rectangles that
        // put_face does not fill stay at 0, 0, 0, 0.
        std::memset(h.faces.get(), 0, sizeof(ZyxCameraFaceMetadata));
    }
    // Runs the face weighting without the curve engine. Scenario 1 is a picture and 0 is video.
    // Passing faces = false hands over a null record, which differs from a record with zero faces:
    // it returns 0 and leaves the table as it was.
    int run(int scenario = 1, bool faces = true) {
        TAdaptiveCALTM_ExtraInfo info{};
        info.Scenario = scenario;
        info.FaceMetadata = faces ? h.faces.get() : nullptr;
        return h.wrapper->onCalculateFaceConf(*h.in, info);
    }
    int conf(int y, int x) const { return h.wrapper->AdaptiveFaceConf[y][x]; }
};

TEST(CaltmFace, WholeBlockTenPercentAndNoFace) {
    FaceRig r(1600, 800, 100);  // blocks of 100 x 100
    r.h.faces->number_of_faces = 2;
    put_face(*r.h.faces, 0, 100, 100, 200, 200);  // block (1, 1) whole
    put_face(*r.h.faces, 1, 500, 300, 600, 310);  // 10 % of block (3, 5)
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(blkWidth, 100);
    // Full coverage is far past the 20 % ramp and gives 255 by itself; the skin part of 50 would
    // make 305, so the sum is limited to 255.
    EXPECT_EQ(r.conf(1, 1), 255);
    // The face part 127 and the skin part 50 add up to 177, below the limit, so this block shows
    // both parts.
    EXPECT_EQ(r.conf(3, 5), 127 + 128 * 100 / 255);  // face 10 x 255 / 20 = 127
    EXPECT_EQ(r.conf(0, 0), 128 * 100 / 255);        // skin alone, roughly halved
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_face_num, 2);
    EXPECT_EQ(r.h.wrapper->pFaceExif->face_rect[1][2], 600);
    EXPECT_EQ(r.h.wrapper->pFaceExif->face_rect[2][0], 0);
    // The dump keeps the skin value as it came in, next to the weighted result.
    EXPECT_EQ(r.h.wrapper->pFaceDump->DRESkinConf[7][15], 100);
    EXPECT_EQ(r.h.wrapper->pFaceDump->AdaptiveFaceConf[1][1], 255);

    // Zero faces still returns 1 and rebuilds the table from skin alone, so the 255 at (1, 1) has
    // to go. The skin input is still 100, because onCalculateFaceConf by itself does not write its
    // result back.
    r.h.faces->number_of_faces = 0;
    EXPECT_EQ(r.run(), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(r.conf(y, x), 50);
}

TEST(CaltmFace, OddFrameGeometry) {
    // Block sizes round up: 1000 / 16 = 62.5 gives 63 and 750 / 8 = 93.75 gives 94. The last
    // column therefore starts at 945 and is only 55 wide, and the last row starts at 658 and is 92
    // high.
    FaceRig r(1000, 750, 0);
    r.h.faces->number_of_faces = 1;
    put_face(*r.h.faces, 0, 945, 0, 2000, 94);  // block (0, 15), right clamped to 999
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(imgWidth, 1000);
    EXPECT_EQ(blkXnum, 16);
    EXPECT_EQ(blkWidth, 63);
    EXPECT_EQ(blkHeight, 94);
    // Edges are limited to the size minus one and a width counts as right minus left, so a face
    // reaching past the frame covers 999 - 945 = 54 columns of the last block, not 55.
    EXPECT_EQ(FDWidthmax, 999);
    EXPECT_EQ(FDHeightmax, 749);
    // 54 of the last column's 55 x 94 pixels: 98 %.
    EXPECT_EQ(r.conf(0, 15), 255);
    EXPECT_EQ(r.h.wrapper->pFaceExif->face_rect[0][2], 999);
    // Coverage written independently: 10 % of the last block (55 x 92).
    FaceRig s(1000, 750, 0);
    s.h.wrapper->pCALTMReg->AdaptiveType = 200;  // a long ramp shows the percentage
    s.h.faces->number_of_faces = 1;
    put_face(*s.h.faces, 0, 945, 658, 945 + 55, 658 + 9);
    EXPECT_EQ(s.run(), 1);
    // The area is that of the short last block, and half of it is added to round: (48600 + 2530) /
    // 5060 = 10 %. The block should then read 10 * 255 / 200 = 12; with the usual ramp of 20,
    // anything from 20 % up would read 255 and hide an error.
    const int pct = (54 * 9 * 100 + 55 * 92 / 2) / (55 * 92);
    EXPECT_EQ(s.conf(7, 15), pct * 255 / 200);
}

TEST(CaltmFace, VideoFacesScaledFromRawFrame) {
    FaceRig r(1000, 750, 0);
    DRETopOutput* out = r.h.out.get();
    r.h.faces->number_of_faces = 1;
    put_face(*r.h.faces, 0, 400, 300, 800, 700);
    TAdaptiveCALTM_ExtraInfo info{};
    info.Scenario = 0;
    info.FaceMetadata = r.h.faces.get();
    // Video rectangles are given in raw frame coordinates. 1000 / 4000 and 750 / 3000 are both a
    // quarter, so 400, 300, 800, 700 become 100, 75, 200, 175.
    r.h.wrapper->onCalculateSW(dre_camera_param(1000, 750), *r.h.in, out, info, nullptr, 0, 4000, 3000);
    EXPECT_EQ(rawWidth, 4000);
    const int32_t* rect = r.h.wrapper->pFaceExif->face_rect[0];
    EXPECT_EQ(rect[0], 100);
    EXPECT_EQ(rect[1], 75);
    EXPECT_EQ(rect[2], 200);
    EXPECT_EQ(rect[3], 175);
    // Pictures are taken as reported.
    info.Scenario = 1;
    // The raw size is the same as before, so the unscaled 400 shows that the scenario decides
    // whether faces are scaled.
    r.h.wrapper->onCalculateSW(dre_camera_param(1000, 750), *r.h.in, out, info, nullptr, 0, 4000, 3000);
    EXPECT_EQ(r.h.wrapper->pFaceExif->face_rect[0][0], 400);
}

TEST(CaltmFace, FaceCountsAndHostileRectangles) {
    FaceRig r(1600, 800, 0);
    r.h.wrapper->pCALTMReg->DebugFlag = 3;
    // The reported count is above the 15 faces handled, so 15 rectangles are filled and the
    // recorded count has to be limited to 15.
    r.h.faces->number_of_faces = 20;
    for (int i = 0; i < 15; ++i) put_face(*r.h.faces, i, -50, -50, 10, 10);
    vt_test::LogCapture log;
    r.h.wrapper->onCalculateHW(dre_camera_param(1600, 800), TAdaptiveCALTM_ExtraInfo{}, nullptr, 1);
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_face_num, 15);
    EXPECT_EQ(log.count("AdaptCALTM", "Err! FaceNum : 20"), 1);
    EXPECT_EQ(log.count("AdaptCALTM", "Warning:Range illegal -- Face[14] rect[1] = -50"), 1);
    // The record holds the limited edge, 0, while the warning above prints the edge as it was
    // reported, -50.
    EXPECT_EQ(r.h.wrapper->pFaceExif->face_rect[3][0], 0);

    // Inverted rectangles cover nothing; an empty frame inverts no clamp.
    const struct {
        int w, h, l, t, rr, b;
    } cases[] = {{1600, 800, 300, 300, 100, 400}, {1600, 800, 100, 400, 300, 300},
                 {0, 0, 0, 0, 50, 50},             {10, 800, 0, 0, 9, 100},
                 {1600, 800, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    // With block sizes rounded up, a frame 10 wide gets columns one pixel wide, so the last of the
    // 16 lie outside it. The 0 x 0 frame has no block area to divide by.
    for (const auto& c : cases) {
        FaceRig q(c.w, c.h, 0);
        q.h.faces->number_of_faces = 1;
        put_face(*q.h.faces, 0, c.l, c.t, c.rr, c.b);
        EXPECT_EQ(q.run(), 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                ASSERT_GE(q.conf(y, x), 0);
                ASSERT_LE(q.conf(y, x), 255);
            }
        // With its edges swapped back, either inverted rectangle would cover columns 100 to 300
        // and rows 300 to 400, which include block (3, 1). Skin is 0, so any other value there
        // would come from the face.
        if (c.rr < c.l || c.b < c.t) {
            EXPECT_EQ(q.conf(3, 1), 0);
        }
    }
}

// Host frame sizes at the ends of the int range: the face ranges and the
// coverage of one block as large as the frame stay defined and in range.
TEST(CaltmFace, FrameSizesAtIntLimits) {
    const struct {
        // One face here covers about 2^62 pixels. Fifteen of them, or one multiplied by 100 for a
        // percentage, go beyond 64 bits, and the confidence must still come out as 255.
        int w, h, cols, rows, faces;
        int conf;  // of block (0, 0)
    } cases[] = {
        {INT32_MAX, INT32_MAX, 1, 1, 15, 255},  // 15 faces over one 2^31 x 2^31 block
        {INT32_MAX, INT32_MAX, 1, 1, 1, 255},
        {INT32_MIN, INT32_MIN, 1, 1, 1, 0},     // negative frame: no area, no coverage
        {INT32_MIN, 800, 16, 8, 1, 0},
    };
    for (const auto& c : cases) {
        FaceRig r(1600, 800, 0);
        // The host is built with an ordinary size and only the input is changed afterwards, so the
        // host's own setup does not see the extreme sizes.
        r.h.in->CurWidth = c.w;
        r.h.in->CurHeight = c.h;
        r.h.in->dre_blk_x_num = c.cols;
        r.h.in->dre_blk_y_num = c.rows;
        r.h.faces->number_of_faces = c.faces;
        for (int i = 0; i < c.faces; ++i) put_face(*r.h.faces, i, 0, 0, INT32_MAX, INT32_MAX);
        EXPECT_EQ(r.run(), 1);
        EXPECT_EQ(r.conf(0, 0), c.conf) << c.w << " x " << c.h << ", " << c.faces << " faces";
        // The largest edge is normally the size minus one; INT32_MIN has no such neighbour, so it
        // is expected to stay as it is.
        EXPECT_EQ(FDWidthmax, c.w == INT32_MIN ? INT32_MIN : c.w - 1);
    }
}

// The face tables print under bit 0 with bit 3 for pictures or bit 4 for
// video, one line per used block row, each under its function's name.
TEST(CaltmFace, FaceTablesLogUnderTheirBits) {
    const struct {
        int mask, scenario;
        bool on;
    } cases[] = {{1 | 8, 1, true}, {1 | 16, 0, true}, {1 | 8, 0, false}, {8, 1, false}};
    // These globals may still hold the raw size of an earlier test, which would shrink the video
    // rectangle and change the expected lines.
    rawWidth = rawHeight = 0;  // video faces are taken unscaled
    for (const auto& c : cases) {
        FaceRig r(1600, 800, 7);
        // Three rows make blocks of 100 x 267, so the face covers 37 % of block (0, 0), still past
        // the ramp of 20, and the skin table prints three lines.
        r.h.in->dre_blk_y_num = 3;
        r.h.faces->number_of_faces = 1;
        put_face(*r.h.faces, 0, 0, 0, 100, 100);
        r.h.wrapper->pCALTMReg->DebugFlag = c.mask;
        r.h.wrapper->onCalculateHW(dre_camera_param(1600, 800), TAdaptiveCALTM_ExtraInfo{}, nullptr, 1);
        vt_test::LogCapture log;
        EXPECT_EQ(r.run(c.scenario), 1);
        const int n = c.on ? 1 : 0;
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Input: Input:SkinConf:"), n);
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Input: 7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,"), 3 * n);
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Input: Input:FaceCord[0]:0,0,100,100"), n);
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Output: Output:Face & Skin Conf:"), n);
        // Skin 7 adds 128 * 7 / 255 = 3, so the mixed row is 255 followed by threes. The row of
        // 255 and zeros is the face part without skin.
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Output: 255,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,"), n);
        EXPECT_EQ(log.count("AdaptCALTM", "Log_Face_Output: 255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"), n);
    }
}

TEST(CaltmFace, NoFaceRecordAndReplay) {
    FaceRig r(1600, 800, 60);
    r.h.faces->number_of_faces = 1;
    put_face(*r.h.faces, 0, 100, 100, 200, 200);
    TAdaptiveCALTM_ExtraInfo info{};
    info.ISO = 800;
    info.LV = 95;
    info.Scenario = 1;
    info.FaceMetadata = r.h.faces.get();
    DRETopOutput* out = r.h.out.get();
    r.h.wrapper->onCalculateSW(dre_camera_param(1600, 800), *r.h.in, out, info, nullptr, 0, 0, 0);
    // The result has replaced the skin value in the input. The recorded LV is the converted one:
    // (95 + 5) / 10 = 10.
    EXPECT_EQ(r.h.in->DREChromaHist[1][1], 255);
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_ISO, 800);
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_LV, 10);

    // Replay: the recorded faces, ISO and LV come back; the registers keep their tuning.
    for (auto& row : r.h.in->DREChromaHist)
        for (int& v : row) v = 60;
    // Without a face record and with ISO 1, the 255 and the 800 expected below can only come from
    // what the previous frame recorded.
    info.FaceMetadata = nullptr;
    info.ISO = 1;
    const DREReg before = *r.h.blocks.reg;
    r.h.wrapper->onCalculateSW(dre_camera_param(1600, 800), *r.h.in, out, info, nullptr, 1, 0, 0);
    EXPECT_EQ(r.h.in->DREChromaHist[1][1], 255);
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_ISO, 800);
    EXPECT_EQ(r.h.blocks.reg->bBSDCGain, before.bBSDCGain);

    // A frame without a face record: input untouched, face count -1.
    for (auto& row : r.h.in->DREChromaHist)
        for (int& v : row) v = 60;
    EXPECT_EQ(r.run(1, false), 0);
    info.FaceMetadata = nullptr;
    r.h.wrapper->onCalculateSW(dre_camera_param(1600, 800), *r.h.in, out, info, nullptr, 0, 0, 0);
    EXPECT_EQ(r.h.in->DREChromaHist[1][1], 60);
    // -1 tells a frame without a face record from one that reported zero faces.
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_face_num, -1);
    EXPECT_EQ(r.h.wrapper->pFaceDump->CALTM_face_num, -1);
    EXPECT_EQ(r.conf(1, 1), 255);  // the last face frame's table stays
    // Replay after it: zero faces, skin mix only.
    r.h.wrapper->onCalculateSW(dre_camera_param(1600, 800), *r.h.in, out, info, nullptr, 1, 0, 0);
    // The recorded -1 is replayed as a count of zero, which mixes in the skin: 128 * 60 / 255 =
    // 30.
    EXPECT_EQ(r.h.in->DREChromaHist[1][1], 128 * 60 / 255);
    EXPECT_EQ(r.h.wrapper->pFaceExif->CALTM_face_num, 0);
}

// Dumped items end in a newline, so this counts items. n is the offset DumpReg reached, not the
// size of the buffer.
int lines(const char* text, int n) {
    int c = 0;
    for (int i = 0; i < n; ++i) c += text[i] == '\n';
    return c;
}

TEST(CaltmFace, DumpLinesAndSmallBuffers) {
    FaceRig r(1600, 800, 5);
    {
        // Before any frame there is no last input or output to dump.
        std::vector<char> dbg(1 << 16);
        int eo = 0, dof = 0;
        r.h.wrapper->DumpReg(nullptr, dbg.data(), eo, dof, 0, int(dbg.size()));
        // Of these 495 lines, 60 are 15 faces by 4 edges and each 128 is a table of 8 x 16 blocks;
        // the last 128 is the skin table, which goes only to the debug buffer.
        EXPECT_EQ(lines(dbg.data(), dof), 89 + 76 + 11 + 3 + 128 + 60 + 128);
    }
    r.h.in->DREChromaHist3[0][0] = 0x1234;
    r.h.faces->number_of_faces = 0;
    TAdaptiveCALTM_ExtraInfo info{};
    info.Scenario = 1;
    info.FaceMetadata = r.h.faces.get();
    r.h.wrapper->onCalculateSW(dre_camera_param(1600, 800), *r.h.in, r.h.out.get(), info, nullptr, 0, 0, 0);
    std::vector<char> exif(1 << 16), dbg(1 << 19);
    int eo = 0, dof = 0;
    EXPECT_EQ(r.h.wrapper->DumpReg(exif.data(), dbg.data(), eo, dof, int(exif.size()), int(dbg.size())), 1);
    const int regs = 89 + 76 + 11 + 3 + 128 + 60;
    EXPECT_EQ(lines(exif.data(), eo), regs);
    // Debug: the same, the skin table, the input (scalars, 2-D tables, one
    // line per block of the 3-D ones) and the output curves.
    EXPECT_EQ(lines(dbg.data(), dof), regs + 128 + 1 + 128 + 7 * 128 + 7 + 128 + 2 * 128);
    const std::string text(dbg.data(), dof);
    EXPECT_NE(text.find("DREChromaHist3_0_0 = 0x00001234\n"), std::string::npos);
    EXPECT_NE(text.find("CALTM_face_num = 0x00000000\n"), std::string::npos);
    EXPECT_NE(text.find("DRECurveSet_7_15 = 0x00000000 0x00000010"), std::string::npos);
    EXPECT_NE(text.find("AdFaceWgt = 0x000000FF\n"), std::string::npos);

    // Small buffers are never overrun; items that do not fit are skipped.
    for (int size : {0, 1, 20, 300, 5000, 40000}) {
        // The 64 bytes after the size given to DumpReg are a guard that must still read '#'
        // afterwards. They also give size 0 a real buffer.
        std::vector<char> small(size + 64, '#');
        int off = 0, none = 0;
        r.h.wrapper->DumpReg(nullptr, small.data(), none, off, 0, size);
        EXPECT_LE(off, size);
        for (int i = size; i < size + 64; ++i) ASSERT_EQ(small[i], '#') << size;
    }
    // Only the debug buffer when the EXIF one is null.
    int off = 0, eo2 = 0;
    r.h.wrapper->pCALTMReg->DebugFlag = 1;
    r.h.wrapper->onCalculateHW(dre_camera_param(1600, 800), info, nullptr, 1);
    vt_test::LogCapture log;
    r.h.wrapper->DumpReg(nullptr, dbg.data(), eo2, off, 0, int(dbg.size()));
    // Values print as eight hex digits, so the changed DebugFlag does not alter the length of the
    // dump.
    EXPECT_EQ(off, dof);
    EXPECT_EQ(eo2, 0);
    EXPECT_EQ(log.count("AdaptCALTM", "EXIF buffer is null, no data dump to EXIF"), 1);
}

// Fills the statistics of a textured frame.
void scene(DRETopInput& in, unsigned seed) {
    // The draws run in a fixed order, so a seed stands for one whole frame. Adding or moving a
    // draw changes the values after it.
    std::mt19937 rng(seed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            int total = 0;
            for (int i = 0; i < 17; ++i) total += in.DREMaxHisSet[y][x][i] = 10 + int(rng() % 900);
            // The sum is the block's histogram total times a mean of 40 to 189, so the two
            // statistics agree. The largest is 17 * 909 * 189 = 2920617, which fits an int.
            in.DRERGBMaxSum[y][x] = total * (40 + int(rng() % 150));
            in.DREChromaHist[y][x] = int(rng() % 64);
            in.DREChromaHist2[y][x] = int(rng() % 64);
            in.DREFlatLineCountSet[y][x] = int(rng() % 20);
        }
}

// Keeps one host over several frames and hands the float curves of each frame to the next, as a
// running camera does.
struct Stream {
    DreCameraHost h{4000, 3000};
    CameraGrid grid{{100, 800}, {2, 12}};
    Stream() {
        const auto s = tuning_set_from(*h.blocks.reg, *h.blocks.ireg, *h.wrapper->pCALTMReg);
        // All four corners hold the same set, so the ISO that frame() raises goes through the grid
        // without bringing in different tuning.
        for (int n = 0; n < 4; ++n) grid.put(n, s);
        std::memset(h.in.get(), 0, sizeof(DRETopInput));
        h.in->dre_blk_x_num = 16;
        h.in->dre_blk_y_num = 8;
        h.in->CurWidth = h.in->PreWidth = 4000;
        h.in->CurHeight = h.in->PreHeight = 3000;
        // The first frame starts from the identity curve in steps of 1/128: node 1 is 16 << 7 =
        // 2048 and node 16 is 255 << 7 = 32640.
        for (auto& row : h.in->PreFloatCurve)
            for (auto& blk : row)
                for (int i = 0; i < 17; ++i) blk[i] = (i < 16 ? 16 * i : 255) << 7;
    }
    void frame(int f, int scenario, bool face) {
        // This also refills DREChromaHist, which the face weighting of the previous frame
        // overwrote.
        scene(*h.in, 100 + f);
        h.faces->number_of_faces = face ? 1 : 0;
        // Blocks are 4000 / 16 = 250 wide and 3000 / 8 = 375 high, so the face fills block (2, 3)
        // exactly. The raw size passed below equals the frame size, so video scaling leaves it
        // there.
        put_face(*h.faces, 0, 250 * 3, 375 * 2, 250 * 4, 375 * 3);  // block (2, 3)
        TAdaptiveCALTM_ExtraInfo info{};
        info.ISO = 100 + 60 * f;
        info.LV = 80;
        info.Scenario = scenario;
        info.FaceMetadata = h.faces.get();
        h.wrapper->onCalculateSW(dre_camera_param(4000, 3000), *h.in, h.out.get(), info,
                                 grid.data(), 0, 4000, 3000);
        // This has to come after the calculation: the curves just made become the previous curves
        // of the next frame.
        std::memcpy(h.in->PreFloatCurve, h.out->CurFloatCurve, sizeof h.in->PreFloatCurve);
    }
};

TEST(CaltmFace, VideoPrintsIirEnableEachFramePicturesNothing) {
    for (int scenario : {0, 1}) {
        Stream s;
        testing::internal::CaptureStdout();
        for (int f = 0; f < 3; ++f) s.frame(f, scenario, false);
        const std::string out = testing::internal::GetCapturedStdout();
        size_t n = 0;
        for (size_t p = out.find("IIR enable"); p != std::string::npos; p = out.find("IIR enable", p + 1)) ++n;
        EXPECT_EQ(n, scenario == 0 ? 3u : 0u) << scenario;
    }
}

// Sums the distances of the 17 nodes from 0, 16, ..., 240, 255, so 0 means the identity curve.
int distance_to_identity(const int (&c)[17]) {
    int d = 0;
    for (int i = 0; i < 17; ++i) d += std::abs(c[i] - (i < 16 ? 16 * i : 255));
    return d;
}

TEST(CaltmFace, FacePullsItsBlockTowardIdentity) {
    // Two streams are used so that neither starts from the other's curves. Both run frame 0 with
    // the same seed, which leaves the face as the only difference.
    Stream plain, faced;
    plain.frame(0, 1, false);
    faced.frame(0, 1, true);
    const int dp = distance_to_identity(plain.h.out->DRECurveSet[2][3]);
    const int df = distance_to_identity(faced.h.out->DRECurveSet[2][3]);
    // A plain curve already at identity would leave the face nothing to pull, and the next
    // comparison could not hold.
    EXPECT_GT(dp, 0);
    EXPECT_LT(df, dp);
    EXPECT_EQ(faced.h.in->DREChromaHist[2][3], 255);
}

TEST(CaltmFace, FreshEnginesReplayBitIdentically) {
    Stream a;
    for (int f = 0; f < 4; ++f) a.frame(f, 0, f % 2 == 0);
    // A second engine and wrapper, set up afresh, given frame 4's input and
    // carried float curves, gives the same output.
    Stream b;
    std::memcpy(b.h.in->PreFloatCurve, a.h.in->PreFloatCurve, sizeof b.h.in->PreFloatCurve);
    a.frame(4, 0, true);
    b.frame(4, 0, true);
    // Engine a has four frames behind it, two of them with a face, and b has none. Equal bytes
    // show that the float curves are the only history that reaches the output.
    EXPECT_EQ(std::memcmp(a.h.out.get(), b.h.out.get(), sizeof(DRETopOutput)), 0);
    EXPECT_EQ(std::memcmp(a.h.blocks.reg.get(), b.h.blocks.reg.get(), sizeof(DREReg)), 0);
}

}  // namespace
