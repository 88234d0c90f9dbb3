// A minimal host service: it links libvistune.so as a device's service
// does, reports which customer tuning libraries the library opened at load
// time, dumps a register block into a text buffer and plays short HDR10,
// HLG and HDR Vivid streams.
#include <cstdio>

#include "vistune/common.h"

// HDR10 and HLG streams, frame by frame (hdr_streams.cpp).
void play_hdr_streams();
// An HDR Vivid stream, frame by frame (hdr_vivid_stream.cpp).
void play_hdr_vivid_stream();
// An HDR10+ stream, frame by frame (hdr10plus_stream.cpp).
void play_hdr10plus_stream();
// A split-frame display stream with scene selection (dre_display_stream.cpp).
void play_dre_display_stream();
// A camera preview through the ISO / light-value wrapper (dre_camera_stream.cpp).
void play_dre_camera_stream();
// A dynamic contrast stream, frame by frame (dc_stream.cpp).
void play_dc_stream();
// A displayed stream through the dynamic range engine (dre_stream.cpp).
void play_dre_stream();
// A resizer zoom ramp (resizer_stream.cpp).
void play_resizer_stream();
// A clear-zoom frame and a camera grain frame (clearzoom_grain_stream.cpp).
void play_clearzoom_grain_stream();
// The blue-light filter, fixed and adaptive (color_stream.cpp).
void play_color_stream();
// Ambient sensor, transitions, backlight and selector (color_adapt_stream.cpp).
void play_color_adapt_stream();
// An SDR stream converted to HDR, frame by frame (sdr2hdr_stream.cpp).
void play_sdr2hdr_stream();
// A sharpness stream with rising ISO and a set switch (sharpness_stream.cpp).
void play_sharpness_stream();

namespace {

void show_customer_libraries() {
    // The library logged its load line when it was loaded; the algorithm
    // classes look their tuning values up through this instance.
    std::printf("customer tuning libraries: %s\n",
                CustParameters::mPQCust.isOpen() ? "open" : "absent (built-in tuning)");
}

void dump_registers() {
    static const char* names[] = {"reg_enable", "reg_gain", "reg_offset"};
    int regs[] = {1, 0x10000, -16};
    char text[256];
    int offset = 0;
    const int r = DumpRegBufferToBuffer(names, 3, regs, text, offset, sizeof text, 0);
    std::printf("register dump (result %d, %d characters):\n%s", r, offset, text);
}

}  // namespace

int main() {
    show_customer_libraries();
    dump_registers();
    play_hdr_streams();
    play_hdr_vivid_stream();
    play_hdr10plus_stream();
    play_dre_display_stream();
    play_dre_camera_stream();
    play_dc_stream();
    play_dre_stream();
    play_resizer_stream();
    play_clearzoom_grain_stream();
    play_color_stream();
    play_color_adapt_stream();
    play_sdr2hdr_stream();
    play_sharpness_stream();
    return 0;
}
