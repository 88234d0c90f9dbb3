// The colour adaptation classes as a host drives them: an ambient sensor
// stream whose light changes once, a transition to a darker colour set, a
// 3D table switch, the low-ambient backlight and the colour-set selector.
#include <cstdio>
#include <memory>

#include "color_host.h"

namespace {

// Feeds 50 raw samples through the debounce and calculates only when it reports ready. The input
// record stays at its initial values throughout, so the light readings can reach onCalculate only
// through state the sensor object keeps.
void play_sensor() {
    std::printf("ambient colour sensor (light changes at sample 25):\n");
    TVaritoneDisplayProcess sensor;
    sensor.setDebugFlag(0);
    sensor.setBacklightControlEnabled(true);
    TVaritoneDisplayInput in;
    InitialTVaritoneDisplayInput(in);
    TVaritoneDisplayOutput out;
    InitialTVaritoneDisplayOutput(out);
    for (int n = 0; n < 50; ++n) {
        const color_host::SensorSample s = n < 25 ? color_host::indoor_light() : color_host::daylight();
        const int ready = sensor.onSensorDebounce(s.R, s.G, s.B, s.C);
        // Samples that are not ready print nothing, so gaps in the printed sample numbers show
        // where the debounce held back.
        if (!ready) continue;
        const int r = sensor.onCalculate(in, &out);
        std::printf("  sample %2d: ready, result %2d diagonal %4u %4u %4u backlight %4u\n", n, r, out.ccorr.ccorr[0],
                    out.ccorr.ccorr[4], out.ccorr.ccorr[8], out.backlight);
    }
}

// Both transitions need a starting point before the loop: onInitCommon receives the unshifted
// table, and one calculation with the bright set precedes the dark frames.
void play_transitions() {
    std::printf("colour transition to a darker set, and a 3D table switch:\n");
    TPQTransitionProcess trs;
    trs.SetBrightToDarkStep(6);
    trs.SetC3DStep(6);
    std::unique_ptr<TPQTransition> table(new TPQTransition()), out3(new TPQTransition());
    color_host::warm_table(*table, 0);
    trs.onInitCommon(*table);
    TPQTransitionInput bright{color_host::transition_set(1024, 1023)};
    TPQTransitionInput dark{color_host::transition_set(820, 700)};
    TPQTransitionOutput out;
    // This output is never printed; the call only makes the bright set the one the dark frames
    // follow.
    trs.onCalculate(bright, &out);
    // Reuses the table after onInitCommon has seen it at shift 0. The first component now rises by
    // 64, capped at 1024, and the third falls by 64, stopping at 0.
    color_host::warm_table(*table, 64);
    for (int f = 0; f < 8; ++f) {
        // The matrix and 3D table transitions report readiness separately, hence the pair in the
        // printed line.
        const int done = trs.onCalculate(dark, &out);
        const int done3 = trs.onCalculate_C3D(*table, out3.get());
        std::printf("  frame %d: ready %d/%d word139 %4u gain %4u lut[0][0] %4u\n", f, done, done3,
                    out.reg.image.ccorr[0], out.reg.gain, out3->table.lut[0][0]);
    }
}

void play_backlight_and_selector() {
    std::printf("low-ambient backlight and colour-set selector:\n");
    RozedIrevodaver sb;
    sb.onInitCommon();
    RozedIrevodaverInput in{};
    in.brightness_in = 4000, in.BLMapping = 300, in.RGain = 6144;
    // Indices 0, 4 and 8 form the diagonal, so this is an identity matrix with 1024 as 1.0.
    for (int i = 0; i < 9; ++i) in.ccorr[i] = i % 4 == 0 ? 1024 : 0;
    RozedIrevodaverOutput out{};
    ColorAISelector sel{{500, 510, 520, 530, 540, 550}, {0, 0}, false};
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput());
    // Declared outside the loop, so each selector call receives the previous frame's choice, with
    // -1 before the first.
    int chosen = -1;
    const int als[3] = {20000, 9000, 100};
    for (int f = 0; f < 3; ++f) {
        in.ALS_value = als[f];
        sb.onCalculate(in, &out);
        // Frame 0 has a portrait score of 200, frame 1 a sky score of 140 and frame 2 none.
        // scene_record clears the record first, so no score lingers into the next frame.
        color_host::scene_record(*scene, f == 0 ? 200 : 0, f == 1 ? 140 : 0, 0);
        sel.PQ_selector(*scene, chosen);
        std::printf("  frame %d: ALS %5d active %u backlight %4u diagonal %4u  colour set %d\n", f, als[f],
                    out.activeTrigger, out.brightness_out, out.ccorr[0], chosen);
    }
}

}  // namespace

// The three parts build their own objects and share no state, so their order affects only the
// printout.
void play_color_adapt_stream() {
    play_sensor();
    play_transitions();
    play_backlight_and_selector();
}
