// Cost of the colour adaptation and transition frames beside copies of
// their own inputs and outputs.
#include <memory>

#include "bench_support.h"
#include "examples/color_host.h"

namespace {


// Mode 2 over 256 steps toward a target that changes every 128 frames
// (darker and brighter in turn): every frame is a linear step.
void BM_ColorTransition(benchmark::State& state) {
    TPQTransitionProcess p;
    p.SetBrightToDarkStep(256);
    p.SetDarkToBrightStep(256);
    TPQTransitionInput in[2] = {{color_host::transition_set(700, 600, 1)}, {color_host::transition_set(1000, 1023, 2)}};
    TPQTransitionOutput out;
    int n = 0;
    for (auto _ : state) {
        // With n from 0 to 127 the shift gives 0 and picks in[0]; from 128 to 255 it picks in[1].
        // A target therefore lasts half of the 256 configured steps and is replaced while the move
        // toward it is still under way.
        p.onCalculate(in[(n++ >> 7) & 1], &out);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
void BM_ColorTransition_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(TPQTransitionInput) + sizeof(TPQTransitionOutput));
}

void BM_C3DTransition(benchmark::State& state) {
    TPQTransitionProcess p;
    // The buffer named in is filled twice. Its first content, warm_table with 0, goes to
    // onInitCommon as the starting table; it is then refilled with 48 to become the first target.
    // Refilling it before onInitCommon would start the process on its own target, leaving nothing
    // to move for the first 128 frames.
    std::unique_ptr<TPQTransition> in(new TPQTransition()), out(new TPQTransition());
    color_host::warm_table(*in, 0);
    p.onInitCommon(*in);
    std::unique_ptr<TPQTransition> cool(new TPQTransition());
    color_host::warm_table(*in, 48);
    color_host::warm_table(*cool, 0);
    p.SetC3DStep(256);
    int n = 0;
    for (auto _ : state) {
        p.onCalculate_C3D((n++ >> 7) & 1 ? *cool : *in, out.get());  // a new table every 128 frames
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
}
void BM_C3DTransition_copy(benchmark::State& state) { vt_bench::copy_baseline(state, 2 * sizeof(TPQTransition)); }

// One reading: the window's last sample (the light alternates, so every
// window is a change) and the calculation.
void BM_AmbientReading(benchmark::State& state) {
    TVaritoneDisplayProcess v;
    v.setDebugFlag(0);
    v.setBacklightControlEnabled(true);
    TVaritoneDisplayInput in;
    InitialTVaritoneDisplayInput(in);
    TVaritoneDisplayOutput out;
    InitialTVaritoneDisplayOutput(out);
    const color_host::SensorSample light[2] = {color_host::indoor_light(), color_host::daylight()};
    int n = 0;
    // Four indoor samples go in before timing starts, so the first timed reading does not meet an
    // untouched object.
    for (int i = 0; i < 4; ++i) v.onSensorDebounce(light[0].R, light[0].G, light[0].B, light[0].C);
    for (auto _ : state) {
        const color_host::SensorSample& s = light[n++ & 1];
        // Puts the counter one short of AT, so the single sample below completes the window: with
        // an AT of 5 it becomes 4. Without this, most iterations would time mere sample gathering.
        v.SampleCount = v.Reg->debounce.AT - 1;
        v.onSensorDebounce(s.R, s.G, s.B, s.C);
        // in is filled once before the loop, so a new reading reaches this call through the state
        // onSensorDebounce left in v. Swapping the two calls would calculate from the previous
        // light.
        v.onCalculate(in, &out);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
void BM_AmbientReading_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(TVaritoneDisplayInput) + sizeof(TVaritoneDisplayOutput));
}

void BM_LowAmbientBacklight(benchmark::State& state) {
    RozedIrevodaver o;
    o.onInitCommon();
    RozedIrevodaverInput in{};
    in.brightness_in = 4000, in.BLMapping = 300, in.RGain = 6000;
    // Indices 0, 4 and 8 are the diagonal of a 3 x 3 matrix and get 1024; the other six get 30, so
    // the matrix is not a plain diagonal one.
    for (int i = 0; i < 9; ++i) in.ccorr[i] = i % 4 == 0 ? 1024 : 30;
    RozedIrevodaverOutput out{};
    int n = 0;
    for (auto _ : state) {
        // n starts at 0, so the first frame is the bright one. No other input field changes
        // between frames.
        in.ALS_value = (n++ & 1) ? 100 : 20000;  // dim and bright surroundings in turn
        o.onCalculate(in, &out);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
void BM_LowAmbientBacklight_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(RozedIrevodaverInput) + sizeof(RozedIrevodaverOutput));
}

void BM_ColorSelector(benchmark::State& state) {
    vt_bench::discard_log_lines();  // ungated log lines every frame
    ColorAISelector s{{500, 510, 520, 530, 540, 550}, {0, 0}, false};
    std::unique_ptr<PQSelectorInput[]> scenes(new PQSelectorInput[2]);
    color_host::scene_record(scenes.get()[0], 200, 0, 0);
    color_host::scene_record(scenes.get()[1], 0, 140, 140);
    // sel is not reset inside the loop, so each call starts with the value the previous one left
    // there.
    int sel = 0, n = 0;
    for (auto _ : state) {
        s.PQ_selector(scenes.get()[n++ & 1], sel);
        benchmark::DoNotOptimize(sel);
        benchmark::ClobberMemory();
    }
}
// The 4 added bytes stand for the int selection, the call's output.
void BM_ColorSelector_copy(benchmark::State& state) { vt_bench::copy_baseline(state, sizeof(PQSelectorInput) + 4); }

}  // namespace

BENCHMARK(BM_ColorTransition);
BENCHMARK(BM_ColorTransition_copy);
BENCHMARK(BM_C3DTransition);
BENCHMARK(BM_C3DTransition_copy);
BENCHMARK(BM_AmbientReading);
BENCHMARK(BM_AmbientReading_copy);
BENCHMARK(BM_LowAmbientBacklight);
BENCHMARK(BM_LowAmbientBacklight_copy);
BENCHMARK(BM_ColorSelector);
BENCHMARK(BM_ColorSelector_copy);
