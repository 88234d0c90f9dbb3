// Camera wrapper face weighting: per-block face coverage from the detected
// rectangles, mixed with the measured skin confidence; the EXIF record and
// its online-tuning replay.
#include <algorithm>
#include <cstring>

#include "dre/dre_cam_internal.h"

// Turns face rectangles and measured skin confidence into one weight of 0..255 per statistics
// block. onCalculateFaceConf drives the work on its own copy of the face record: limit the count,
// scale, clamp, measure coverage, map it to a weight, mix and record. The helpers share the
// process-wide sizes declared here, so set_face_geometry has to run before them in each frame.
// ImportFDInfoFromEXIF goes the other way and rebuilds a face record from the stored one, so that
// the same calculation can be repeated.
int imgWidth = 0;
int imgHeight = 0;
int blkXnum = 0;
int blkYnum = 0;
// Block sizes are rounded up, so the last column and row of blocks may be smaller than these
// values.
int blkWidth = 0;
int blkHeight = 0;
// Inclusive limits for face coordinates in the statistics frame; set_face_geometry writes them and
// CheckInitSetting clamps to them.
int FDWidthmin = 0;
int FDWidthmax = 0;
int FDHeightmin = 0;
int FDHeightmax = 0;

namespace vt::dre {
namespace {

constexpr int kMaxFaces = 15;

// ceil(length / n): the quotient plus one for a positive remainder; 0 for n 0.
int block_size(int length, int n) {
    // The grid count can be 0 after limiting, and this keeps the division defined. For 1000 pixels
    // in 16 blocks the quotient is 62 with remainder 8, so the size is 63.
    if (n == 0) return 0;
    const int64_t q = int64_t{length} / n, r = int64_t{length} % n;
    return sat32(q + (r > 0 ? 1 : 0));
}

void set_geometry(const DRETopInput& in) {
    imgWidth = in.CurWidth;
    imgHeight = in.CurHeight;
    blkXnum = in.dre_blk_x_num;
    blkYnum = in.dre_blk_y_num;
}

// Value clamped into [a, b] taken in either order.
int32_t clamp_between(int32_t v, int a, int b) { return vt::clamp(v, std::min(a, b), std::max(a, b)); }

// Pixels of the half-open span [lo, hi) inside the block span [b0, b1).
int64_t overlap(int64_t lo, int64_t hi, int64_t b0, int64_t b1) {
    // Spans that do not meet give a negative difference, which becomes 0. A face over [10, 50) and
    // a block over [0, 40) share 30 pixels.
    return std::max<int64_t>(0, std::min(hi, b1) - std::max(lo, b0));
}

// Percent of each used block that the faces cover (overlapping faces add).
// A block may hold up to 2^62 pixels, so the sums over 15 faces and their
// percentages are formed in 128 bits.
void face_coverage(const ZyxCameraFaceMetadata& f, int faces, int (&c)[kRows][kCols]) {
    // The caller passes an uninitialised array, so blocks outside the used grid get their zero
    // here.
    std::memset(c, 0, sizeof c);
    wide pixels[kRows][kCols] = {};
    for (int k = 0; k < faces; ++k) {
        const int32_t* r = f.faces[k].rect;
        if (r[2] <= r[0] || r[3] <= r[1]) continue;  // empty or inverted
        for (int y = 0; y < blkYnum; ++y) {
            const int64_t h = overlap(r[1], r[3], int64_t{y} * blkHeight, int64_t{y + 1} * blkHeight);
            if (h == 0) continue;
            for (int x = 0; x < blkXnum; ++x)
                pixels[y][x] += h * overlap(r[0], r[2], int64_t{x} * blkWidth, int64_t{x + 1} * blkWidth);
        }
    }
    // What remains for the last column after the rounded-up blocks: 1000 pixels with blocks of 63
    // leave 1000 - 945 = 55. Using the full block size would understate the coverage at the right
    // and bottom edges.
    const int64_t last_w = int64_t{imgWidth} - int64_t{blkWidth} * (blkXnum - 1);
    const int64_t last_h = int64_t{imgHeight} - int64_t{blkHeight} * (blkYnum - 1);
    for (int y = 0; y < blkYnum; ++y)
        for (int x = 0; x < blkXnum; ++x) {
            const int64_t a = (x == blkXnum - 1 ? last_w : blkWidth) * (y == blkYnum - 1 ? last_h : blkHeight);
            // Adding half the area rounds to the nearest percent: 2550 of 10000 pixels give
            // (255000 + 5000) / 10000 = 26. An area that is not positive, possible when the frame
            // has fewer pixels than blocks, yields 0. Overlapping faces may exceed 100, which
            // face_ramp absorbs.
            c[y][x] = a <= 0 ? 0 : sat32(narrow((pixels[y][x] * 100 + a / 2) / a));
        }
}

// Face weight of a coverage on the ramp [AdFaceL, AdFaceU], 0..255.
int face_ramp(int64_t c, int64_t lo, int64_t hi) {
    // Testing the low end first means the division below is reached only with lo < c < hi, so its
    // divisor is positive even if the registers are equal or reversed; those act as a step at lo.
    // With a ramp of 0..20, a coverage of 10 gives 10 * 255 / 20 = 127.
    if (c <= lo) return 0;
    if (c >= hi) return 255;
    return static_cast<int>((c - lo) * 255 / (hi - lo));
}

void log_scenario_without_faces(int scenario) {
    const char* what = scenario == 0 ? "video" : (scenario == 1 ? "picture" : "unknown");
    VT_CALTM_LOG("%s: FaceMetadata==NULL, Scenario %s", "onCalculateFaceConf", what);
}

// Reads 16 entries whatever the grid width, so the row passed in must have that many.
void log_table_row(const char* fn, const int* row) {
    VT_CALTM_LOG("%s: %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", fn, row[0], row[1],
                 row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10], row[11],
                 row[12], row[13], row[14], row[15]);
}

// Video faces come in raw-frame pixels: scale them to the statistics frame.
void scale_faces_to_statistics(ZyxCameraFaceMetadata& f, int scenario) {
    // Other scenarios keep their coordinates, and so does a raw size of 0, which could not be
    // divided by. With a raw width of 1920 and a statistics width of 960, an edge at 400 moves to
    // 200.
    if (scenario != 0 || rawWidth == 0 || rawHeight == 0) return;
    for (int i = 0; i < f.number_of_faces; ++i) {
        int32_t* r = f.faces[i].rect;
        r[0] = sat32(int64_t{imgWidth} * r[0] / rawWidth);
        r[1] = sat32(int64_t{imgHeight} * r[1] / rawHeight);
        r[2] = sat32(int64_t{r[2]} * imgWidth / rawWidth);
        r[3] = sat32(int64_t{r[3]} * imgHeight / rawHeight);
    }
}

// The frame's record: ISO, LV, faces, confidence and the used rectangles.
void record_exif(TAdaptiveCALTMFace_Exif& exif, TAdaptiveCALTMFace_Dump& dump,
                 const TAdaptiveCALTM_ExtraInfo& info, const ZyxCameraFaceMetadata& f,
                 const int (&conf)[kRows][kCols]) {
    exif.CALTM_ISO = info.ISO;
    exif.CALTM_LV = info.LV;
    exif.CALTM_face_num = f.number_of_faces;
    // Cleared first so that blocks outside the current grid do not keep an earlier frame's
    // confidence.
    std::memset(exif.AdaptiveFaceConf, 0, sizeof exif.AdaptiveFaceConf);
    for (int y = 0; y < blkYnum; ++y)
        for (int x = 0; x < blkXnum; ++x) exif.AdaptiveFaceConf[y][x] = conf[y][x];
    std::memset(exif.face_rect, 0, sizeof exif.face_rect);
    // The 16 bytes are the four edges, already scaled and clamped. The count must have passed
    // limit_face_count, because the record holds 15 rectangles.
    for (int i = 0; i < f.number_of_faces; ++i) std::memcpy(exif.face_rect[i], f.faces[i].rect, 16);
    // Copied as raw bytes, so the dump record has to begin with the same fields in the same order
    // as the EXIF record.
    std::memcpy(&dump, &exif, sizeof exif);
}

// The process-wide geometry of this frame: sizes, grid (limited to 16 x 8)
// and block sizes, and the face-coordinate ranges.
void set_face_geometry(const DRETopInput& in) {
    set_geometry(in);
    static const char kFunc[] = "onCalculateFaceConf";
    if (caltm_bit(1)) VT_CALTM_LOG("%s: CurWidth, CurHeight : %d %d", kFunc, imgWidth, imgHeight);
    // One count over its limit resets both: a grid of 20 x 6 becomes 16 x 8. This comes before the
    // block sizes, which are derived from the limited counts.
    if (blkXnum > kCols || blkYnum > kRows) {
        if (caltm_bit(0)) VT_CALTM_LOG("%s: Err! blk_x_num, blk_y_num : %d %d", kFunc, blkXnum, blkYnum);
        blkXnum = kCols;
        blkYnum = kRows;
    }
    // A negative count becomes 0, so block_size returns 0 and the loops over blocks do not run.
    blkXnum = std::max(blkXnum, 0);
    blkYnum = std::max(blkYnum, 0);
    if (caltm_bit(1)) VT_CALTM_LOG("%s: blk_x_num, blk_y_num : %d %d", kFunc, blkXnum, blkYnum);
    blkWidth = block_size(imgWidth, blkXnum);
    blkHeight = block_size(imgHeight, blkYnum);
    FDWidthmin = 0;
    // The subtraction is done in 64 bits so the smallest int cannot overflow. A width of 0 gives
    // an upper limit of -1, below the lower one, which is why clamp_between accepts its bounds in
    // either order.
    FDWidthmax = sat32(int64_t{imgWidth} - 1);
    FDHeightmin = 0;
    FDHeightmax = sat32(int64_t{imgHeight} - 1);
}

// At most 15 faces (a negative count is none).
void limit_face_count(ZyxCameraFaceMetadata& f) {
    static const char kFunc[] = "onCalculateFaceConf";
    if (caltm_bit(7)) {
        VT_CALTM_LOG("%s: BLK_X=%d,BLK_Y=%d", kFunc, blkXnum, blkYnum);
        VT_CALTM_LOG("%s: Width=%d,Height=%d", kFunc, imgWidth, imgHeight);
        VT_CALTM_LOG("%s: blk_width=%d,blk_height=%d", kFunc, blkWidth, blkHeight);
    }
    if (f.number_of_faces > kMaxFaces) {
        if (caltm_bit(0)) VT_CALTM_LOG("%s: Err! FaceNum : %d", kFunc, f.number_of_faces);
        f.number_of_faces = kMaxFaces;
    }
    f.number_of_faces = std::max(f.number_of_faces, 0);
    if (caltm_bit(1)) VT_CALTM_LOG("%s: FaceNum : %d", kFunc, f.number_of_faces);
}

// Coverage to face weight on the ramp, in place, and the mix with the skin
// confidence, each quotient truncated on its own.
void mix_confidence(const TAdaptiveCALTMReg& reg, const int (&skin)[kRows][kCols],
                    int (&face)[kRows][kCols], int (&conf)[kRows][kCols]) {
    for (int y = 0; y < blkYnum; ++y)
        for (int x = 0; x < blkXnum; ++x) {
            // The percentage is replaced by its weight, so the array that Log_Face_Output later
            // prints holds weights and no longer coverage.
            face[y][x] = face_ramp(face[y][x], reg.AdFaceL, reg.AdFaceU);
            // With AdFaceWgt 255 and AdSkinWgt 128, a face weight of 127 and a skin value of 100
            // give 127 + 12800 / 255 = 127 + 50 = 177. Both at 255 would give 255 + 128 = 383,
            // hence the clamp.
            const int64_t mix = int64_t{reg.AdFaceWgt} * face[y][x] / 255 + int64_t{reg.AdSkinWgt} * skin[y][x] / 255;
            conf[y][x] = static_cast<int>(vt::clamp<int64_t>(mix, 0, 255));
        }
}

// Bit 3 selects the tables for scenario 1 and bit 4 for scenario 0; the two log functions also
// require bit 0.
bool face_tables_on(int scenario) {
    return (caltm_bit(3) && scenario == 1) || (caltm_bit(4) && scenario == 0);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

// Relies on the face limits of the current frame and on rectangles already scaled to the
// statistics frame. The return value is 0 only for a null record; corrected values still count as
// success.
int CheckInitSetting(ZyxCameraFaceMetadata* f, TAdaptiveCALTMReg* reg) {
    if (f == nullptr) {
        VT_CALTM_LOG("%s: face record is null", __func__);
        return 0;
    }
    if (f->number_of_faces > kMaxFaces) {
        if (caltm_bit(1))
            VT_CALTM_LOG("%s: Warning:Input face number = %d, max_face_num = %d", __func__,
                         f->number_of_faces, kMaxFaces);
        f->number_of_faces = kMaxFaces;
    }
    // Each edge is clamped on its own, so this order affects the sequence of the warnings and not
    // the result.
    static constexpr int kOrder[4] = {0, 2, 1, 3};  // left, right, top, bottom
    for (int i = 0; i < f->number_of_faces; ++i)
        for (int e : kOrder) {
            const bool horizontal = e == 0 || e == 2;
            const int lo = horizontal ? FDWidthmin : FDHeightmin;
            const int hi = horizontal ? FDWidthmax : FDHeightmax;
            int32_t& v = f->faces[i].rect[e];
            // A face wholly outside collapses onto the border: edges 2000 and 2100 in a frame 1920
            // wide both become 1919, and face_coverage then skips the empty rectangle.
            const int32_t clamped = clamp_between(v, lo, hi);
            if (clamped != v && caltm_bit(1))
                VT_CALTM_LOG("%s: Warning:Range illegal -- Face[%d] rect[%d] = %d", __func__, i, e, v);
            v = clamped;
        }
    if (reg != nullptr && caltm_bit(2))
        VT_CALTM_LOG("%s: Input:AdFaceL %d, AdFaceU %d, AdFaceWgt %d, AdSkinWgt %d", __func__,
                     reg->AdFaceL, reg->AdFaceU, reg->AdFaceWgt, reg->AdSkinWgt);
    return 1;
}

void Log_Face_Input(DRETopInput& in, ZyxCameraFaceMetadata* f) {
    if (!caltm_bit(0) || f == nullptr) return;
    VT_CALTM_LOG("%s: Input:SkinConf:", __func__);
    const int rows = grid_rows(blkYnum), cols = grid_cols(blkXnum);
    for (int y = 0; y < rows; ++y) {
        // Columns beyond the grid stay 0, since log_table_row prints 16 values.
        int row[kCols] = {};
        for (int x = 0; x < cols; ++x) row[x] = in.DREChromaHist[y][x];
        log_table_row(__func__, row);
    }
    VT_CALTM_LOG("%s: Input:FaceNum:%d", __func__, f->number_of_faces);
    VT_CALTM_LOG("%s: Input:FaceCord:", __func__);
    // Limited for the loop only; the record itself is left unchanged.
    const int faces = vt::clamp(f->number_of_faces, 0, kMaxFaces);
    for (int i = 0; i < faces; ++i) {
        const int32_t* r = f->faces[i].rect;
        VT_CALTM_LOG("%s: Input:FaceCord[%d]:%d,%d,%d,%d", __func__, i, r[0], r[1], r[2], r[3]);
    }
}

void Log_Face_Output(int (*conf)[16], int (*face)[16]) {
    if (!caltm_bit(0) || conf == nullptr || face == nullptr) return;
    const int rows = grid_rows(blkYnum);
    VT_CALTM_LOG("%s: Output:Face & Skin Conf:", __func__);
    for (int y = 0; y < rows; ++y) log_table_row(__func__, conf[y]);
    VT_CALTM_LOG("%s: Output:FaceWeight", __func__);
    for (int y = 0; y < rows; ++y) log_table_row(__func__, face[y]);
}

int TAdaptiveCALTM::onCalculateFaceConf(DRETopInput& in, TAdaptiveCALTM_ExtraInfo const& info) {
    TAdaptiveCALTMReg& reg = *pCALTMReg;
    // These two registers are overwritten in every frame, so a change to the ramp end or the skin
    // weight has to be made in AdaptiveType or Strength.
    reg.AdFaceU = reg.AdaptiveType;
    reg.AdSkinWgt = reg.Strength;
    set_face_geometry(in);
    int skin[kRows][kCols] = {};
    for (int y = 0; y < blkYnum; ++y)
        for (int x = 0; x < blkXnum; ++x) skin[y][x] = in.DREChromaHist[y][x];
    // Leaving here keeps AdaptiveFaceConf and both face records as they were; onCalculateSW uses
    // the 0 to mark the frame as having no face result.
    if (info.FaceMetadata == nullptr) {
        if (caltm_bit(0)) log_scenario_without_faces(info.Scenario);
        return 0;
    }
    ZyxCameraFaceMetadata f;
    // Limiting, scaling and clamping change the record, so they work on a copy and leave the
    // caller's faces alone.
    std::memcpy(&f, info.FaceMetadata, sizeof f);
    limit_face_count(f);
    const bool tables = face_tables_on(info.Scenario);
    if (tables) Log_Face_Input(in, &f);
    if (caltm_bit(7)) VT_CALTM_LOG("%s: actWidth=%d,actheight=%d", __func__, rawWidth, rawHeight);
    // Scaling has to precede CheckInitSetting: the limits belong to the statistics frame, and
    // clamping raw coordinates first would cut faces off at the wrong place.
    scale_faces_to_statistics(f, info.Scenario);
    std::memcpy(pFaceDump->DRESkinConf, skin, sizeof skin);
    CheckInitSetting(&f, &reg);
    int face[kRows][kCols];
    face_coverage(f, f.number_of_faces, face);
    mix_confidence(reg, skin, face, AdaptiveFaceConf);
    if (tables) Log_Face_Output(AdaptiveFaceConf, face);
    record_exif(*pFaceExif, *pFaceDump, info, f, AdaptiveFaceConf);
    return 1;
}

// Writes through info->FaceMetadata, so the caller must supply a buffer that may be overwritten;
// onCalculateSW passes pReplayFaces.
int TAdaptiveCALTM::ImportFDInfoFromEXIF(TAdaptiveCALTM_ExtraInfo* info) {
    if (info == nullptr || info->FaceMetadata == nullptr) {
        VT_CALTM_LOG("%s: side information or face buffer is null", __func__);
        return 0;
    }
    ZyxCameraFaceMetadata& f = *info->FaceMetadata;
    std::memset(&f, 0, sizeof f);
    for (int i = 0; i < kMaxFaces; ++i)
        for (int e = 0; e < 4; ++e) {
            f.faces[i].rect[e] = pFaceExif->face_rect[i][e];
            if (caltm_bit(1))
                VT_CALTM_LOG("%s: face_rect[%d][%d]:%d", __func__, i, e, pFaceExif->face_rect[i][e]);
        }
    // A stored count of -1 marks a frame without a face result. It is replayed as 0 faces, so the
    // calculation still runs and uses the skin part alone.
    f.number_of_faces = std::max(pFaceExif->CALTM_face_num, 0);
    info->ISO = pFaceExif->CALTM_ISO;
    // The light value was recorded after its conversion, so the replay path must not run
    // AdaptiveExtraInfo on it again.
    info->LV = pFaceExif->CALTM_LV;
    return 1;
}
