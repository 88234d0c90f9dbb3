// Per-frame work of the colour classes allocates nothing on the heap.
#include <gtest/gtest.h>

#include <memory>

#include "alloc_support.h"
#include "examples/color_host.h"
#include "vistune_host.h"

namespace {

using namespace vt_test;

// Set-up, input images and histograms are built outside the counted lambdas, so the total covers
// the strength setter and the two calculation calls alone.
TEST(ColorFrameAllocations, BlueLightFramesAllocateNothing) {
    vistune_host_clear_properties();
    for (int is13 : {0, 1}) {
        AmbreliteShield fixed, adaptive;
        color_host::set_up(fixed, false, is13);
        color_host::set_up(adaptive, true, is13);
        const ColorRegisters in = color_host::engine_image(is13);
        const color_host::Histogram16 scenes[2] = {color_host::dark_histogram(), color_host::bright_histogram()};
        ColorRegisters out;
        long allocs = 0;
        for (int f = 0; f < 6; ++f) {
            allocs += allocations_in([&] {
                // The strength runs from 0 to 200 in steps of 40, so no two frames repeat the same
                // setting.
                fixed.setStrength(40 * f);
                fixed.onCalculate(in, &out);
            });
            // The index climbs from 0.05 to 0.45 while the scene alternates between dark and
            // bright, giving the adaptive path a new input on each frame.
            adaptive.index = 0.05f + 0.08f * static_cast<float>(f);
            allocs += allocations_in([&] { adaptive.onCalculate_intelligent(in, &out, scenes[f & 1].bins); });
        }
        EXPECT_EQ(allocs, 0) << "format " << is13;
    }
}

}  // namespace

namespace {

using namespace vt_test;

TEST(ColorFrameAllocations, AdaptationAndTransitionFramesAllocateNothing) {
    vistune_host_clear_properties();
    TPQTransitionProcess trs;
    // These tables live on the heap, so they are created before counting starts.
    std::unique_ptr<TPQTransition> t3(new TPQTransition()), t3b(new TPQTransition()), o3(new TPQTransition());
    color_host::warm_table(*t3, 0);
    trs.onInitCommon(*t3);
    color_host::warm_table(*t3b, 40);
    TPQTransitionInput sets[2] = {{color_host::transition_set(700, 600, 1)}, {color_host::transition_set(1000, 1023, 2)}};
    TPQTransitionOutput out;

    TVaritoneDisplayProcess sensor;
    TVaritoneDisplayInput vin;
    InitialTVaritoneDisplayInput(vin);
    TVaritoneDisplayOutput vout;
    const color_host::SensorSample light[2] = {color_host::indoor_light(), color_host::daylight()};

    RozedIrevodaver sb;
    sb.onInitCommon();
    RozedIrevodaverInput bin{};
    bin.BLMapping = 300, bin.RGain = 6000;
    RozedIrevodaverOutput bout{};

    ColorAISelector sel{{500, 510, 520, 530, 540, 550}, {0, 0}, false};
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput());
    color_host::scene_record(*scene, 200, 0, 0);
    int chosen = 0;
    const float prob[5] = {0.1f, 0.6f, 0.2f, 0.1f, 0.0f};

    long allocs = 0;
    for (int f = 0; f < 40; ++f) {
        allocs += allocations_in([&] {
            // The two calls switch sets at different rates, after ten and after seven frames, so
            // they see both matching and differing sets on the one shared object.
            trs.onCalculate(sets[(f / 10) & 1], &out);
            trs.onCalculate_intelligent(sets[(f / 7) & 1], &out);
            trs.onCalculate_C3D((f / 10) & 1 ? *t3b : *t3, o3.get());
            // The light holds for 15 frames before it changes: indoor for frames 0 to 14, daylight
            // for 15 to 29, then indoor again. The steady runs matter because onCalculate is
            // called just when the debounce accepts a reading.
            const color_host::SensorSample& s = light[(f / 15) & 1];
            if (sensor.onSensorDebounce(s.R, s.G, s.B, s.C)) sensor.onCalculate(vin, &vout);
            // Even frames get 20000 and odd frames 100, so the ambient level swings on each frame.
            bin.ALS_value = f % 2 ? 100 : 20000;
            sb.onCalculate(bin, &bout);
            sel.PQ_selector(*scene, chosen);
            // The stack array serves as both probability arguments, and chosen lives outside the
            // loop, so it is carried from frame to frame.
            sel.AIPQ_selector(prob, prob, 1080, 2400, 1920, 1080, 0, chosen);
        });
    }
    EXPECT_EQ(allocs, 0);
}

}  // namespace
