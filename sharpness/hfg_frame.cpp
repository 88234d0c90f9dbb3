// Grain block registers of the sharpness object: the frame registers from
// the frame description, and the per-tile values from the compensation the
// last frame left.
#include <cstring>

#include "common/vt_math.h"
#include "sharpness/ds_internal.h"
#include "sharpness/hfg_internal.h"

// Derives the grain block's registers in two stages. The frame stage picks a noise seed, resolves
// the shading registers by the link value, checks the positions of both curves and copies the
// remaining tuning, then stores the horizontal and vertical compensation in the sharpness object.
// The tile stage multiplies a tile's position by that stored compensation, so a frame must be
// computed before its tiles, and aligns the tile to a window of 16-pixel blocks. The two name
// lists label the frame structures word by word for the dumps.
char const* const HFGInput_frame_cmparam[52] = {
    "MDP_input_width", "MDP_input_height", "MDP_output_width", "MDP_output_height", "MDP_crop_x",
    "MDP_crop_y", "SLK_HRZ_COMP", "SLK_VRZ_COMP", "SLK_CENTR_X", "SLK_CENTR_Y", "SLK_R_0", "SLK_R_1",
    "SLK_R_2", "SLK_GAIN_0", "SLK_GAIN_1", "SLK_GAIN_2", "SLK_GAIN_3", "SLK_GAIN_4", "SLK_SLP_1",
    "SLK_SLP_2", "SLK_SLP_3", "SLK_SLP_4", "SLK_SET_ZERO", "HFG_NOISE_GSEED", "HFG_IMAGE_WD",
    "HFG_NOISE_SEED0", "HFG_NOISE_SEED1", "HFG_NOISE_SEED2", "HFC_NOISE_STD", "HFC_SL2_LINK_EN",
    "HFC_LUMA_CPX1", "HFC_LUMA_CPX2", "HFC_LUMA_CPX3", "HFC_LUMA_CPY0", "HFC_LUMA_CPY1", "HFC_LUMA_CPY2",
    "HFC_LUMA_CPY3", "HFC_LUMA_SP0", "HFC_LUMA_SP1", "HFC_LUMA_SP2", "HFC_LUMA_SP3", "HFC_SL2_CPX1",
    "HFC_SL2_CPX2", "HFC_SL2_CPX3", "HFC_SL2_CPY0", "HFC_SL2_CPY1", "HFC_SL2_CPY2", "HFC_SL2_CPY3",
    "HFC_SL2_SP0", "HFC_SL2_SP1", "HFC_SL2_SP2", "HFC_SL2_SP3",
};

// Must follow the word order of HFGOutput_frame, as DumpInfo hands this list and the structure
// over together with the literal count 46.
char const* const HFGOutput_frame_cmparam[46] = {
    "oSL2_HRZ_COMP", "oSL2_VRZ_COMP", "oSL2_CENTR_X", "oSL2_CENTR_Y", "oSL2_R_0", "oSL2_R_1", "oSL2_R_2",
    "oSL2_GAIN_0", "oSL2_GAIN_1", "oSL2_GAIN_2", "oSL2_GAIN_3", "oSL2_GAIN_4", "oSL2_SLP_1", "oSL2_SLP_2",
    "oSL2_SLP_3", "oSL2_SLP_4", "oSL2_SET_ZERO", "oHFG_NOISE_GSEED", "oHFG_IMAGE_WD", "oHFG_NOISE_SEED0",
    "oHFG_NOISE_SEED1", "oHFG_NOISE_SEED2", "oHFC_NOISE_STD", "oHFC_SL2_LINK_EN", "oHFC_LUMA_CPX1",
    "oHFC_LUMA_CPX2", "oHFC_LUMA_CPX3", "oHFC_LUMA_CPY0", "oHFC_LUMA_CPY1", "oHFC_LUMA_CPY2",
    "oHFC_LUMA_CPY3", "oHFC_LUMA_SP0", "oHFC_LUMA_SP1", "oHFC_LUMA_SP2", "oHFC_LUMA_SP3", "oHFC_SL2_CPX1",
    "oHFC_SL2_CPX2", "oHFC_SL2_CPX3", "oHFC_SL2_CPY0", "oHFC_SL2_CPY1", "oHFC_SL2_CPY2", "oHFC_SL2_CPY3",
    "oHFC_SL2_SP0", "oHFC_SL2_SP1", "oHFC_SL2_SP2", "oHFC_SL2_SP3",
};

namespace {

// Shading registers without the ISP link: unit compensation, no radii,
// a linear gain ramp and unit slopes (words 0-16 of the output).
constexpr uint32_t kDefaultShading[17] = {2048, 2048, 0, 0, 0, 0, 0, 0, 64, 128, 192, 255,
                                          256, 256, 256, 256, 0};
// Control points used when the tuning's are not strictly increasing.
constexpr uint32_t kDefaultCpx[3] = {64, 128, 192};

// Limits just a seed taken from the clock, to 0-65535; a nonzero seed from the input passes at
// full width.
constexpr uint32_t kSeedMask = 0xFFFF;

bool increasing(uint32_t a, uint32_t b, uint32_t c) { return a < b && b < c; }

// (in_size x isp_comp) / out_size in 32 bits; 0 for an output size of 0.
uint32_t rescaled_comp(uint32_t in_size, uint32_t isp_comp, uint32_t out_size) {
    // A 4000-wide input with compensation 2048 and a 2000-wide output gives 4096. The product is
    // formed before the division and wraps beyond 32 bits.
    return vt::div0(in_size * isp_comp, out_size);
}

void shading_registers(HFGInput_frame const* in, HFGOutput_frame* out) {
    if (in->HFC_SL2_LINK_EN == 0) {
        // One copy of 17 words, which needs oSL2_HRZ_COMP through oSL2_SET_ZERO to be adjacent and
        // in the order of kDefaultShading.
        std::memcpy(&out->oSL2_HRZ_COMP, kDefaultShading, sizeof kDefaultShading);
    } else if (in->HFC_SL2_LINK_EN == 1) {
        out->oSL2_HRZ_COMP = rescaled_comp(in->MDP_input_width, in->SLK_HRZ_COMP, in->MDP_output_width);
        out->oSL2_VRZ_COMP = rescaled_comp(in->MDP_input_height, in->SLK_VRZ_COMP, in->MDP_output_height);
        std::memcpy(&out->oSL2_CENTR_X, &in->SLK_CENTR_X, 15 * sizeof(uint32_t));  // centre .. set-zero
    }
    // Any other link value leaves the shading registers as they were.
}

// Positions (when strictly increasing), then values and slopes of a curve.
void curve(uint32_t const* cpx, uint32_t const* cpy_sp, uint32_t* out_cpx, uint32_t* out_cpy_sp) {
    // The three positions are replaced together: 64, 64, 200 is not strictly increasing, so 64,
    // 128, 192 is used. Values and slopes come from the tuning either way.
    std::memcpy(out_cpx, increasing(cpx[0], cpx[1], cpx[2]) ? cpx : kDefaultCpx, 3 * sizeof(uint32_t));
    std::memcpy(out_cpy_sp, cpy_sp, 8 * sizeof(uint32_t));
}

}  // namespace

void CPQDSFW::HFG_FW_compute_frame(HFGInput_frame const* input, HFGOutput_frame* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "[DS] null grain input or output");
        return;
    }
    output->oHFG_IMAGE_WD = input->MDP_output_width;
    output->oHFG_NOISE_GSEED = input->HFG_NOISE_GSEED != 0
                                   ? input->HFG_NOISE_GSEED
                                   : static_cast<uint32_t>(vistune_wall_clock()) & kSeedMask;
    shading_registers(input, output);
    output->oHFG_NOISE_SEED0 = input->HFG_NOISE_SEED0;
    output->oHFG_NOISE_SEED1 = input->HFG_NOISE_SEED1;
    output->oHFG_NOISE_SEED2 = input->HFG_NOISE_SEED2;
    output->oHFC_NOISE_STD = input->HFC_NOISE_STD;
    output->oHFC_SL2_LINK_EN = input->HFC_SL2_LINK_EN;
    curve(&input->HFC_LUMA_CPX1, &input->HFC_LUMA_CPY0, &output->oHFC_LUMA_CPX1, &output->oHFC_LUMA_CPY0);
    curve(&input->HFC_SL2_CPX1, &input->HFC_SL2_CPY0, &output->oHFC_SL2_CPX1, &output->oHFC_SL2_CPY0);
    // Read back after shading_registers has run, since the tiles of this frame multiply by them.
    // With a link value other than 0 or 1 they are what the caller's output already held.
    mHfgHrzComp = output->oSL2_HRZ_COMP;
    mHfgVrzComp = output->oSL2_VRZ_COMP;
}

void CPQDSFW::HFG_FW_compute_tile(HFGInput_tile const* input, HFGOutput_tile* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "[DS] null tile input or output");
        return;
    }
    if (input->tile_width == 0 && input->tile_height == 0) {
        VT_DS_LOG(__func__, "[DS][Warning] tile_width == 0 & tile_height == 0");
        VT_DS_LOG(__func__, "[DS] tile_width : %d\n", static_cast<int>(input->tile_width));
        VT_DS_LOG(__func__, "[DS] tile_height : %d\n", static_cast<int>(input->tile_height));
    }
    // Offset inside the 16-pixel block: tile_x 100 gives col 4 and win_x 96. With tile_width 50
    // the columns run from 4 to 53 and win_width rounds 54 up to 64.
    const uint32_t col = input->tile_x & 15u, row = input->tile_y & 15u;
    // Unsigned product, so a large position wraps modulo 2^32; compensation 2048 at tile_x 100
    // gives 204800.
    output->hrz_phase = mHfgHrzComp * input->tile_x;
    output->vrz_phase = mHfgVrzComp * input->tile_y;
    output->tile_width = input->tile_width;
    output->tile_height = input->tile_height;
    output->first_col = col;
    output->last_col = col + input->tile_width - 1u;
    output->first_row = row;
    output->last_row = row + input->tile_height - 1u;
    output->win_x = input->tile_x & ~15u;
    output->win_y = input->tile_y & ~15u;
    output->win_width = (col + input->tile_width + 15u) & ~15u;
    output->win_height = (row + input->tile_height + 15u) & ~15u;
}
